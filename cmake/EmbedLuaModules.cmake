# cmake -DOUTPUT=<file.cpp> -DDIR=<folder> -DENTRIES=<name=relative/path.lua,...>
#       -DHEADER=<header> -DTABLE=<name> -DCOUNT=<name> -P EmbedLuaModules.cmake
# Writes the modules' bytes as the table TABLE of KGELuaState::ModuleSource
# and its length COUNT, which HEADER declares.
string(REPLACE "," ";" entries "${ENTRIES}")
set(arrays "")
set(table "")
set(index 0)
foreach(entry ${entries})
  string(REGEX MATCH "^[^=]*" name ${entry})
  string(REGEX REPLACE "^[^=]*=" "" file ${entry})
  file(READ ${DIR}/${file} bytes HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n\t" bytes "${bytes}")
  string(APPEND arrays "const unsigned char sModule${index} [] = {\n\t${bytes}\n};\n\n")
  string(APPEND table "\t{ \"${name}\", sModule${index}, sizeof ( sModule${index} )},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated at build time by cmake/EmbedLuaModules.cmake; do not edit.
#include \"${HEADER}\"

namespace {

${arrays}} // namespace

const KGELuaState::ModuleSource ${TABLE} [] = {
${table}};

const size_t ${COUNT} = ${index};
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
