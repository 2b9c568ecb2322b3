# cmake -DINPUT=<kge.luac> -DOUTPUT=<file.cpp> -P EmbedStartupScript.cmake
# Writes the compiled start-up chunk as the bytes declared in "kgecore/lua/KGEStartupScript.h".
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n\t" bytes "${bytes}")
file(WRITE ${OUTPUT}.tmp
"// Generated at build time by cmake/EmbedStartupScript.cmake from src/kgecore/lua/kge.lua; do not edit.
#include \"kgecore/lua/KGEStartupScript.h\"

const unsigned char gKGEStartupScript [] = {
\t${bytes}
};

const size_t gKGEStartupScriptSize = ${size};
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
