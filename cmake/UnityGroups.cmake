# Test and benchmark files each keep their own small helpers and fixtures (`Fixture`, `place`,
# `kReferences`) under names that other files of the same program use as well. Batched blindly,
# two of them would meet in one unit: a compile error at best, and at worst a call that quietly
# picks the other file's overload. So these files are batched in groups made for them: a group
# takes at most CMAKE_UNITY_BUILD_BATCH_SIZE files that declare no name at file scope in common,
# and only files with the same `using namespace` lines, so that no file sees a namespace opened by
# the file before it in its unit.
#
# The names are read from the lines that start in the first column, which in this house style are
# exactly the declarations at file scope (namespaces do not indent): classes, functions, variables,
# aliases. The reading errs on the safe side: anything it takes for a name (a raw string's line)
# only keeps two files apart. The same alias, namespace alias or using-declaration, written alike in
# two files, declares the same thing and does not keep them apart. What it does not see is a file
# that calls a library's function by a plain name another file's helper takes (the C library's
# `read`): that file is marked SKIP_UNITY_BUILD_INCLUSION and compiles alone.
#
# The files are read again whenever one changes, so an edit that gives two files of a group a name
# in common moves one of them to another group before it compiles. A file that opens a group never
# moves for a later one, so a new file or a new name regroups only the files after it.
#
#   nrv_unity_groups(TARGET target SOURCES file...)
function(nrv_unity_groups)
  cmake_parse_arguments(U "" "TARGET" "SOURCES" ${ARGN})
  get_target_property(unity ${U_TARGET} UNITY_BUILD)
  if(NOT unity)
    return()
  endif()
  set_target_properties(${U_TARGET} PROPERTIES UNITY_BUILD_MODE GROUP)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${U_SOURCES})
  set(limit ${CMAKE_UNITY_BUILD_BATCH_SIZE})
  if(NOT limit OR limit LESS 1)
    set(limit 8)
  endif()
  set(groups 0)
  foreach(file IN LISTS U_SOURCES)
    nrv_file_scope_names("${file}" names keys opened)
    # The first group this file can join: the same namespaces opened, room left, no name in
    # common other than one declared alike.
    set(chosen "")
    set(g 0)
    while(g LESS groups AND chosen STREQUAL "")
      set(fits TRUE)
      list(LENGTH group_${g}_files size)
      if(NOT size LESS limit OR NOT "${group_${g}_opened}" STREQUAL "${opened}")
        set(fits FALSE)
      else()
        foreach(key IN LISTS keys)
          string(REGEX REPLACE "@.*" "" name "${key}")
          if(name IN_LIST group_${g}_names AND NOT key IN_LIST group_${g}_keys)
            set(fits FALSE)
            break()
          endif()
        endforeach()
      endif()
      if(fits)
        set(chosen ${g})
      endif()
      math(EXPR g "${g} + 1")
    endwhile()
    if(chosen STREQUAL "")
      set(chosen ${groups})
      math(EXPR groups "${groups} + 1")
      set(group_${chosen}_opened "${opened}")
      set(group_${chosen}_files)
      set(group_${chosen}_names)
      set(group_${chosen}_keys)
    endif()
    list(APPEND group_${chosen}_files "${file}")
    list(APPEND group_${chosen}_names ${names})
    list(APPEND group_${chosen}_keys ${keys})
  endforeach()
  set(g 0)
  while(g LESS groups)
    list(LENGTH group_${g}_files size)
    # A group of one compiles as the file itself.
    if(size GREATER 1)
      set_source_files_properties(${group_${g}_files} PROPERTIES UNITY_GROUP "batch${g}")
    endif()
    math(EXPR g "${g} + 1")
  endwhile()
endfunction()

# The names `file` declares at file scope (into `names_out`); each name's key (into `keys_out`),
# which two files share only where they declare it alike; and its `using namespace` lines, joined
# (into `opened_out`).
function(nrv_file_scope_names file names_out keys_out opened_out)
  file(READ "${file}" text)
  # A few files indent what their namespaces hold: their declarations at file scope stand four
  # spaces in (where, in the others, a class's members and a function's statements stand).
  set(scope "^[A-Za-z_]")
  if(text MATCHES "\nnamespace[^\n]*{\n(\n)*    [^ ]")
    set(scope "^(    )?[A-Za-z_]")
  endif()
  # One list element a line: the characters that would split or join list elements go first.
  string(REPLACE "\\" "/" text "${text}")
  string(REPLACE ";" "`" text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  list(FILTER lines INCLUDE REGEX "${scope}")
  set(names)
  set(keys)
  set(opened)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    # A template's head on the line of its declaration.
    string(REGEX REPLACE "^template *<[^>]*> *" "" line "${line}")
    set(name "")
    set(alike FALSE)
    if(line MATCHES "^using +namespace ")
      list(APPEND opened "${line}")
    elseif(line MATCHES "^(template|public|private|protected|$|extern \"C\" {|namespace +[A-Za-z_0-9:]* *{)")
    elseif(line MATCHES "^[A-Z][A-Z0-9_]*\\(")
      # TEST, TEST_F, BENCHMARK and the like: the test names clash loudly at link time anyway.
    elseif(line MATCHES "^(class|struct|union|enum|enum +class|enum +struct) +([A-Za-z_][A-Za-z_0-9]*)")
      set(name "${CMAKE_MATCH_2}")
    elseif(line MATCHES "^(using|namespace) +([A-Za-z_][A-Za-z_0-9]*) *=")
      set(name "${CMAKE_MATCH_2}")
      set(alike TRUE)
    elseif(line MATCHES "^using +[A-Za-z_0-9:]*::([A-Za-z_][A-Za-z_0-9]*) *`")
      set(name "${CMAKE_MATCH_1}")
      set(alike TRUE)
    else()
      # A function's name stands before its first parenthesis (unless an initialiser comes first), a
      # variable's before its initialiser; either may be the last word of a line that goes on.
      string(REGEX REPLACE "^([^=({]*)\\(.*" "\\1" head "${line}")
      string(REGEX REPLACE "[={`].*" "" head "${head}")
      if(head MATCHES "([A-Za-z_][A-Za-z_0-9]*)[^A-Za-z_0-9]*$")
        set(name "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(NOT name STREQUAL "")
      list(APPEND names "${name}")
      if(alike)
        string(MD5 digest "${line}")
        list(APPEND keys "${name}@${digest}")
      else()
        list(APPEND keys "${name}@${file}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES keys)
  list(SORT opened)
  list(JOIN opened "|" opened)
  set(${names_out} ${names} PARENT_SCOPE)
  set(${keys_out} ${keys} PARENT_SCOPE)
  set(${opened_out} "${opened}" PARENT_SCOPE)
endfunction()
