-- One object of every engine and game class that has a new, kept in the
-- global kept until the test lets them go; those whose new refuses to be
-- called without arguments are passed over.
kept = {}
for name, class in pairs ( _G ) do
	if type ( name ) == "string" and ( name:match ( "^KGE" ) or name:match ( "^QN" )) and type ( class ) == "table"
			and type ( class.new ) == "function" then
		local ok, object = pcall ( class.new )
		if ok and object ~= nil then kept [ #kept + 1 ] = object end
	end
end
