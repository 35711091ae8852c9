# Batches the small files of testdata/unity as the test build batches its test programs, and checks
# that no two files whose names would meet are batched together, that what cannot be read for
# certain compiles alone, and that files with nothing in common still share a batch.
#
#   cmake -P cmake/UnityGroupsCheck.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/UnityGroups.cmake)

set(folder ${CMAKE_CURRENT_LIST_DIR}/testdata/unity)
# Each pair: the files, and whether they must share a batch or never do.
set(pairs
  "unrelated-a unrelated-b together"
  "alias-a alias-b together"
  "scale-attribute scale-library apart"
  "greeting-continued greeting-user apart"
  "read-helper read-library apart"
  "raw-string clamp-user apart"
  "comment-in-string widen-user apart"
  "indented-namespace offset-user apart"
  "opens-namespace unrelated-a apart")
set(alone macro-at-file-scope macro-defined operator unscoped-enum)

set(names)
foreach(pair IN LISTS pairs)
  string(REPLACE " " ";" pair "${pair}")
  list(SUBLIST pair 0 2 files)
  list(APPEND names ${files})
endforeach()
# The files that must compile alone come first, so that each could open a batch the others join.
list(PREPEND names ${alone})
list(REMOVE_DUPLICATES names)
set(paths)
foreach(name IN LISTS names)
  list(APPEND paths "${folder}/${name}.cpp")
endforeach()
nrv_unity_batches(groups 8 ${paths})

# The batch `name` is in, or -1.
function(batch_of name out)
  set(g 0)
  foreach(group IN LISTS groups)
    string(REPLACE "|" ";" files "${group}")
    if("${folder}/${name}.cpp" IN_LIST files)
      set(${out} ${g} PARENT_SCOPE)
      return()
    endif()
    math(EXPR g "${g} + 1")
  endforeach()
  set(${out} -1 PARENT_SCOPE)
endfunction()

set(failures)
set(i 0)
foreach(name IN LISTS names)
  batch_of(${name} batch)
  if(name IN_LIST alone)
    if(NRV_UNITY_ALONE_${i} STREQUAL "" OR NOT batch EQUAL -1)
      list(APPEND failures "${name} should compile alone")
    endif()
  elseif(NOT NRV_UNITY_ALONE_${i} STREQUAL "")
    list(APPEND failures "${name} was not read: ${NRV_UNITY_ALONE_${i}}")
  endif()
  math(EXPR i "${i} + 1")
endforeach()
foreach(pair IN LISTS pairs)
  string(REPLACE " " ";" pair "${pair}")
  list(GET pair 0 first)
  list(GET pair 1 second)
  list(GET pair 2 expected)
  batch_of(${first} a)
  batch_of(${second} b)
  if(expected STREQUAL "together" AND (a EQUAL -1 OR NOT a EQUAL b))
    list(APPEND failures "${first} and ${second} should share a batch")
  elseif(expected STREQUAL "apart" AND NOT a EQUAL -1 AND a EQUAL b)
    list(APPEND failures "${first} and ${second} were batched together")
  endif()
endforeach()

if(failures)
  string(REPLACE "${folder}/" "" shown "${groups}")
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "Batches: ${shown}\n  ${failures}")
endif()
string(REPLACE "${folder}/" "" shown "${groups}")
message(STATUS "Batches: ${shown}")
