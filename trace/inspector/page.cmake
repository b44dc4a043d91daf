# Writes OUT, a C++ file holding the page's sources (SOURCES, a list of
# files) as raw string literals, for the inspector to write beside its data.
set(delimiter "r8page")
set(body "")
foreach(source ${SOURCES})
  file(READ ${source} text)
  if(text MATCHES "\\)${delimiter}\"")
    message(FATAL_ERROR "${source} holds the delimiter )${delimiter}\"")
  endif()
  get_filename_component(name ${source} NAME)
  string(APPEND body "    {\"${name}\", R\"${delimiter}(${text})${delimiter}\"},\n")
endforeach()
list(LENGTH SOURCES count)
file(WRITE ${OUT}.new "// Made by trace/inspector/page.cmake from the page's sources: do not edit.
struct PageFile {
  const char* name;
  const char* text;
};
extern const PageFile kPageFiles[];
extern const int kPageFileCount;
const PageFile kPageFiles[] = {
${body}};
const int kPageFileCount = ${count};
")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
