-- The checks the scripts beside it share: each failed check adds what it
-- checked to failures, which a script answers at its end.
failures = {}

function expect ( ok, what )
	if not ok then failures [ #failures + 1 ] = what end
end

-- The numbers, each within 1e-4 of the expected one.
function expectNumbers ( what, expected, ... )
	local got = { ... }
	local ok = #got == #expected
	for i = 1, #expected do
		ok = ok and math.abs (( got [ i ] or 0 / 0 ) - expected [ i ]) < 1e-4
	end
	local text = {}
	for i = 1, #got do text [ i ] = string.format ( "%g", got [ i ]) end
	expect ( ok, what .. ": " .. table.concat ( text, ", " ))
end
