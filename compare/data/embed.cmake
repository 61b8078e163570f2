# Turns lines.tsv into a C++ source holding its text, so libc-compare needs no data file at run time.
# The text goes in pieces under 64 KiB each (the longest literal compilers are asked to accept),
# joined again when the program starts.
file(READ "${INPUT}" text)
string(FIND "${text}" ")lines_tsv\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
string(LENGTH "${text}" length)
set(pieces "")
set(offset 0)
while(offset LESS length)
    string(SUBSTRING "${text}" ${offset} 30000 piece)
    string(APPEND pieces "    R\"lines_tsv(${piece})lines_tsv\",\n")
    math(EXPR offset "${offset} + 30000")
endwhile()
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; edit that file.\nnamespace libc_compare {\n"
    "extern const char* const kLineTablePieces[];\n"
    "const char* const kLineTablePieces[] = {\n${pieces}    nullptr};\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
