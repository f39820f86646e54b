# cmake -DINPUT=<file> -DOUTPUT=<cpp> -DSYMBOL=<name> -DLENGTH_FUNCTION=<name> -P EmbedFile.cmake
# Writes a source that defines tessera::<SYMBOL> (the file's bytes) and
# tessera::<LENGTH_FUNCTION>() (their count).
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
set(lines "")
set(offset 0)
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 32 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," chunk "${chunk}")
  string(APPEND lines "    ${chunk}\n")
  math(EXPR offset "${offset} + 32")
endwhile()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n"
"namespace tessera {\n"
"extern const unsigned char ${SYMBOL}[];\n"
"unsigned int ${LENGTH_FUNCTION}();\n"
"const unsigned char ${SYMBOL}[] = {\n${lines}};\n"
"unsigned int ${LENGTH_FUNCTION}() { return ${byte_count}u; }\n"
"} // namespace tessera\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
