----------------------------------------------------------------
-- The engine's own start-up chunk, run once per context after every class
-- is registered. It completes the Lua API: names kept for older scripts,
-- two-dimensional variants of the transform classes, and helpers on the
-- render manager, the simulation and the text box.
----------------------------------------------------------------

----------------------------------------------------------------
-- The 2-D face of a transform: every call goes to the 3-D method of the
-- base interface with the z values filled in.
local function initTransform2DInterface ( interface, superInterface )
	-- lua class: KGETransform2D

	-- lua: transform:addLoc ( dx, dy )
	function interface.addLoc ( self, xDelta, yDelta )
		superInterface.addLoc ( self, xDelta, yDelta, 0 )
	end

	-- lua: transform:addPiv ( dx, dy )
	function interface.addPiv ( self, xDelta, yDelta )
		superInterface.addPiv ( self, xDelta, yDelta, 0 )
	end

	-- lua: transform:addRot ( r )
	function interface.addRot ( self, rDelta )
		superInterface.addRot ( self, 0, 0, rDelta )
	end

	-- lua: transform:addScl ( dx, dy )
	function interface.addScl ( self, xSclDelta, ySclDelta )
		superInterface.addScl ( self, xSclDelta, ySclDelta, 0 )
	end

	-- lua: x, y = transform:getLoc ()
	function interface.getLoc ( self )
		local x, y = superInterface.getLoc ( self )
		return x, y
	end

	-- lua: x, y = transform:getPiv ()
	function interface.getPiv ( self )
		local x, y = superInterface.getPiv ( self )
		return x, y
	end

	-- lua: r = transform:getRot ()
	function interface.getRot ( self )
		local _, _, z = superInterface.getRot ( self )
		return z
	end

	-- lua: x, y = transform:getScl ()
	function interface.getScl ( self )
		local x, y = superInterface.getScl ( self )
		return x, y
	end

	-- lua: x, y = transform:modelToWorld ( x, y )
	function interface.modelToWorld ( self, x, y )
		local xOut, yOut = superInterface.modelToWorld ( self, x, y, 0 )
		return xOut, yOut
	end

	-- lua: x, y = transform:worldToModel ( x, y )
	function interface.worldToModel ( self, x, y )
		local xOut, yOut = superInterface.worldToModel ( self, x, y, 0 )
		return xOut, yOut
	end

	-- lua: driver = transform:move ( dx, dy, dr, dsx, dsy, length, [ easeType ])
	function interface.move ( self, xDelta, yDelta, rDelta, xSclDelta, ySclDelta, length, mode )
		return superInterface.move ( self, xDelta, yDelta, 0, 0, 0, rDelta, xSclDelta, ySclDelta, 0, length, mode )
	end

	-- lua: driver = transform:moveLoc ( dx, dy, length, [ easeType ])
	function interface.moveLoc ( self, xDelta, yDelta, length, mode )
		return superInterface.moveLoc ( self, xDelta, yDelta, 0, length, mode )
	end

	-- lua: driver = transform:movePiv ( dx, dy, length, [ easeType ])
	function interface.movePiv ( self, xDelta, yDelta, length, mode )
		return superInterface.movePiv ( self, xDelta, yDelta, 0, length, mode )
	end

	-- lua: driver = transform:moveRot ( dr, length, [ easeType ])
	function interface.moveRot ( self, rDelta, length, mode )
		return superInterface.moveRot ( self, 0, 0, rDelta, length, mode )
	end

	-- lua: driver = transform:moveScl ( dsx, dsy, length, [ easeType ])
	function interface.moveScl ( self, xSclDelta, ySclDelta, length, mode )
		return superInterface.moveScl ( self, xSclDelta, ySclDelta, 0, length, mode )
	end

	-- lua: driver = transform:seek ( x, y, r, sx, sy, length, [ easeType ])
	function interface.seek ( self, xGoal, yGoal, rGoal, xSclGoal, ySclGoal, length, mode )
		return superInterface.seek ( self, xGoal, yGoal, 0, 0, 0, rGoal, xSclGoal, ySclGoal, 1, length, mode )
	end

	-- lua: driver = transform:seekLoc ( x, y, length, [ easeType ])
	function interface.seekLoc ( self, xGoal, yGoal, length, mode )
		return superInterface.seekLoc ( self, xGoal, yGoal, 0, length, mode )
	end

	-- lua: driver = transform:seekPiv ( x, y, length, [ easeType ])
	function interface.seekPiv ( self, xGoal, yGoal, length, mode )
		return superInterface.seekPiv ( self, xGoal, yGoal, 0, length, mode )
	end

	-- lua: driver = transform:seekRot ( r, length, [ easeType ])
	function interface.seekRot ( self, rGoal, length, mode )
		return superInterface.seekRot ( self, 0, 0, rGoal, length, mode )
	end

	-- lua: driver = transform:seekScl ( sx, sy, length, [ easeType ])
	function interface.seekScl ( self, xSclGoal, ySclGoal, length, mode )
		return superInterface.seekScl ( self, xSclGoal, ySclGoal, 1, length, mode )
	end

	-- lua: transform:setLoc ( x, y )
	function interface.setLoc ( self, x, y )
		superInterface.setLoc ( self, x, y, 0 )
	end

	-- lua: transform:setPiv ( x, y )
	function interface.setPiv ( self, x, y )
		superInterface.setPiv ( self, x, y, 0 )
	end

	-- lua: transform:setRot ( r )
	function interface.setRot ( self, rot )
		superInterface.setRot ( self, 0, 0, rot )
	end

	-- lua: transform:setScl ( sx, sy )
	function interface.setScl ( self, x, y )
		superInterface.setScl ( self, x, y, 1 )
	end
end

----------------------------------------------------------------
-- older names
KGEThread = KGECoroutine
KGELayerBridge2D = KGELayerBridge

----------------------------------------------------------------
-- an orthographic camera looking down the z axis
KGECamera.extend ( 'KGECamera2D',

	function ( interface, class, superInterface, superClass )

		initTransform2DInterface ( interface, superInterface )

		interface.getFieldOfView = nil
		interface.getFocalLength = nil
		interface.setFieldOfView = nil
		interface.setOrtho = nil

		-- lua: camera:setFarPlane ( [ far ])
		function interface.setFarPlane ( self, far )
			superInterface.setFarPlane ( self, far or -1 )
		end

		-- lua: camera:setNearPlane ( [ near ])
		function interface.setNearPlane ( self, near )
			superInterface.setNearPlane ( self, near or 1 )
		end

		local new = class.new

		-- lua: camera = KGECamera2D.new ()
		function class.new ()
			local self = new ()
			superInterface.setOrtho ( self, true )
			superInterface.setNearPlane ( self, 1 )
			superInterface.setFarPlane ( self, -1 )
			return self
		end
	end
)

----------------------------------------------------------------
-- fonts read from TrueType files, where a reader for them exists
if KGEFreeTypeFontReader then

	KGEFont.extend ( 'KGEFont',

		function ( interface, class, superInterface, superClass )

			function interface.loadFromTTF ( self, filename, charcodes, points, dpi )
				self:load ( filename )
				self:preloadGlyphs ( charcodes, points, dpi )
			end

			local new = class.new

			function class.new ()
				local self = new ()
				superInterface.setCache ( self, KGEGlyphCache.new ())
				superInterface.setReader ( self, KGEFreeTypeFontReader.new ())
				return self
			end
		end
	)
end

----------------------------------------------------------------
KGEHttpTask = KGEHttpTaskCurl or KGEHttpNaCl

----------------------------------------------------------------
KGELayer.extend ( 'KGELayer2D',

	function ( interface, class, superInterface, superClass )

		initTransform2DInterface ( interface, superInterface )

		interface.setPartitionCull2D = nil

		-- lua: layer:setSortScale ( x, y, priority )
		function interface.setSortScale ( self, x, y, priority )
			superInterface.setSortScale ( self, x, y, 0, priority )
		end

		-- lua: x, y = layer:wndToWorld ( x, y )
		function interface.wndToWorld ( self, x, y )
			local xOut, yOut = superInterface.wndToWorld ( self, x, y, 0 )
			return xOut, yOut
		end

		-- lua: x, y = layer:worldToWnd ( x, y )
		function interface.worldToWnd ( self, x, y )
			local xOut, yOut = superInterface.worldToWnd ( self, x, y, 0 )
			return xOut, yOut
		end

		class.SORT_Z_ASCENDING = nil
		class.SORT_Z_DESCENDING = nil
	end
)

----------------------------------------------------------------
KGEProp.extend ( 'KGEProp2D',

	function ( interface, class, superInterface, superClass )

		initTransform2DInterface ( interface, superInterface )

		-- lua: prop:setFrame ( xMin, yMin, xMax, yMax )
		function interface.setFrame ( self, xMin, yMin, xMax, yMax )
			superInterface.setBounds ( self, xMin, yMin, 0, xMax, yMax, 0 )
		end

		-- lua: xMin, yMin, xMax, yMax = prop:getRect ()
		function interface.getRect ( self )
			local xMin, yMin, _, xMax, yMax = superInterface.getBounds ( self )
			return xMin, yMin, xMax, yMax
		end
	end
)

----------------------------------------------------------------
-- the render table as a stack of passes
KGERenderMgr.extend ( 'KGERenderMgr',

	function ( class, superClass )

		-- lua: renderTable = KGERenderMgr.affirmRenderTable ()
		function class.affirmRenderTable ()
			local renderTable = class.getRenderTable ()
			if not renderTable then
				renderTable = {}
				class.setRenderTable ( renderTable )
			end
			return renderTable
		end

		-- lua: KGERenderMgr.clearRenderStack ()
		function class.clearRenderStack ()
			class.setRenderTable ( nil )
		end

		-- lua: KGERenderMgr.popRenderPass ()
		function class.popRenderPass ()
			table.remove ( class.affirmRenderTable ())
		end

		-- lua: KGERenderMgr.pushRenderPass ( pass )
		function class.pushRenderPass ( pass )
			table.insert ( class.affirmRenderTable (), pass )
		end

		-- lua: KGERenderMgr.removeRenderPass ( pass )
		function class.removeRenderPass ( pass )
			local renderTable = class.affirmRenderTable ()
			for i, entry in ipairs ( renderTable ) do
				if rawequal ( entry, pass ) then
					table.remove ( renderTable, i )
					return
				end
			end
		end
	end
)

----------------------------------------------------------------
KGESim.extend ( 'KGESim',

	function ( class, superClass )

		-- lua: KGESim.clearRenderStack ()
		function class.clearRenderStack ()
			KGERenderMgr.clearRenderStack ()
		end

		-- lua: KGESim.popRenderPass ()
		function class.popRenderPass ()
			KGERenderMgr.popRenderPass ()
		end

		-- lua: KGESim.pushRenderPass ( pass )
		function class.pushRenderPass ( pass )
			KGERenderMgr.pushRenderPass ( pass )
		end

		-- lua: KGESim.removeRenderPass ( pass )
		function class.removeRenderPass ( pass )
			KGERenderMgr.removeRenderPass ( pass )
		end
	end
)

----------------------------------------------------------------
KGETextBox.extend ( 'KGETextBox',

	function ( interface, class, superInterface, superClass )

		-- lua: style = textBox:affirmStyle ()
		function interface.affirmStyle ( self )
			local style = self:getStyle ()
			if not style then
				style = KGETextStyle.new ()
				self:setStyle ( style )
			end
			return style
		end

		-- lua: textBox:setFont ( font )
		function interface.setFont ( self, font )
			local style = self:affirmStyle ()
			style:setFont ( font )
		end

		-- lua: textBox:setTextSize ( points, [ dpi ])
		function interface.setTextSize ( self, points, dpi )
			local style = self:affirmStyle ()
			style:setSize ( points, dpi )
		end
	end
)

----------------------------------------------------------------
KGETransform.extend ( 'KGETransform2D',

	function ( interface, class, superInterface, superClass )
		initTransform2DInterface ( interface, superInterface )
	end
)

----------------------------------------------------------------
-- platform services: none of them exists on this platform, so each stays nil
KGEApp = KGEAppAndroid or KGEAppIOS
KGEDialog = KGEDialogAndroid or KGEDialogIOS
KGEMoviePlayer = KGEMoviePlayerAndroid or KGEMoviePlayerIOS
KGEAdColony = KGEAdColonyAndroid or KGEAdColonyIOS
KGEBilling = KGEBillingAndroid or KGEBillingIOS
KGEChartBoost = KGEChartBoostAndroid or KGEChartBoostIOS
KGECrittercism = KGECrittercismAndroid or KGECrittercismIOS
KGEFacebook = KGEFacebookAndroid or KGEFacebookIOS
KGENotifications = KGENotificationsAndroid or KGENotificationsIOS
KGETapjoy = KGETapjoyAndroid or KGETapjoyIOS
