#include "HostHeap.h"

#include <gtest/gtest.h>

namespace {

struct HeapCase {
	const char* setting;
	const char* renderer;
	bool        kept;
};

// Mesa's software rasterizers keep the heap unless the setting says "0"; a
// hardware renderer, or none, keeps the C library's default unless it says "1".
const HeapCase HEAP_CASES [] = {
	{ nullptr,  "llvmpipe (LLVM 15.0.6, 256 bits)",           true },
	{ nullptr,  "softpipe",                                   true },
	{ nullptr,  "Mesa DRI Intel(R) UHD Graphics 620 (KBL GT2)", false },
	{ nullptr,  "Software Rasterizer",                        true },
	{ nullptr,  nullptr,                                      false },
	{ "0",      "llvmpipe (LLVM 15.0.6, 256 bits)",           false },
	{ "1",      "AMD Radeon RX 6600 (navi23, LLVM 15.0.6)",   true },
	{ "1",      nullptr,                                      true },
	{ "",       "llvmpipe (LLVM 15.0.6, 256 bits)",           true },
	{ "yes",    "NVIDIA GeForce GTX 1060/PCIe/SSE2",          false },
};

TEST ( HostHeapTest, SoftwareRenderersKeepTheFreedHeapUnlessTheSettingDecides ) {
	for ( const HeapCase& c : HEAP_CASES ) {
		EXPECT_EQ ( HostKeepsFreedHeap ( c.setting, c.renderer ), c.kept )
			<< "setting " << ( c.setting ? c.setting : "(unset)" ) << ", renderer " << ( c.renderer ? c.renderer : "(none)" );
	}
}

} // namespace
