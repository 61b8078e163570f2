# Turns lines.tsv into a C++ source holding its text, so libc-compare needs no data file at run time.
file(READ "${INPUT}" text)
string(FIND "${text}" ")lines_tsv\"" clash)
if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
    "// Generated from ${INPUT}; edit that file.\nnamespace libc_compare {\n"
    "extern const char* const kLineTableText;\n"
    "const char* const kLineTableText = R\"lines_tsv(${text})lines_tsv\";\n}\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
