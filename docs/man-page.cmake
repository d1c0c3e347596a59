# Makes a manual page from one of the documentation's Markdown files, run by docs/CMakeLists.txt:
#   cmake -DLOWDOWN=lowdown -DINPUT=FILE.md -DOUTPUT=NAME.1 -DNAME=NAME -DSOURCE="Veltrane 1.2"
#         -P man-page.cmake
# The file's first line (its "# NAME" title) becomes the page's .TH line; every other heading
# moves up a level, so that "## Name", "## Synopsis"... are the page's sections. Links show
# their text only (their targets are the source tree's files). The page starts with the line
# that tells man to run its tables through tbl, and a "\|" that the Markdown table cells need
# for a literal "|" is a plain "|" on the page. NAME.1.gz is written beside it for the install:
# man reads gzip'd pages, and -n keeps the file's name and time out of the archive, so the
# package is the same from build to build.
file(READ "${INPUT}" text)
string(REGEX REPLACE "^# [^\n]*\n" "" text "${text}")
get_filename_component(body "${OUTPUT}.md" ABSOLUTE)
file(WRITE "${body}" "${text}")
execute_process(
  COMMAND "${LOWDOWN}" -s -Tman --nroff-nolinks -M "title=${NAME}" -M section=1
          -M shiftheadinglevelby=-1 -M "source=${SOURCE}" "${body}"
  OUTPUT_VARIABLE page
  RESULT_VARIABLE result)
file(REMOVE "${body}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lowdown could not turn ${INPUT} into a manual page")
endif()
string(REPLACE "\\e|" "|" page "${page}")
file(WRITE "${OUTPUT}" "'\\\" t\n${page}")
execute_process(COMMAND gzip -9nkf "${OUTPUT}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OUTPUT}")
endif()
