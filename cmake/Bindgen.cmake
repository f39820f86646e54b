# Script bindings generated from the tables in engine/scripting/bindings/tables/
# by tools/bindgen (Python 3, standard library only). Each table becomes one .cpp
# in the build folder, so a change to a table regenerates and recompiles only
# that file (and, when its class list changes, the small module file); every
# module file (*.module) becomes the .cpp of its register_all function.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TESSERA_BINDGEN ${CMAKE_SOURCE_DIR}/tools/bindgen/bindgen.py)
# The engine's tables: their module files serve the modules of other tables too.
set(TESSERA_BINDING_TABLES ${CMAKE_SOURCE_DIR}/engine/scripting/bindings/tables)
file(GLOB TESSERA_BINDGEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/bindgen/*.py)

# tessera_bindings(<target> <tables folder> <output folder>): modules are looked
# up in the tables folder, then among the engine's.
function(tessera_bindings target tables_dir out_dir)
  file(GLOB modules CONFIGURE_DEPENDS ${tables_dir}/*.module)
  file(GLOB tables CONFIGURE_DEPENDS ${tables_dir}/*.bind)
  set(module_dirs "${tables_dir}")
  set(module_files ${modules})
  if(NOT tables_dir STREQUAL TESSERA_BINDING_TABLES)
    string(APPEND module_dirs ":${TESSERA_BINDING_TABLES}")
    file(GLOB engine_modules CONFIGURE_DEPENDS ${TESSERA_BINDING_TABLES}/*.module)
    list(APPEND module_files ${engine_modules})
  endif()
  foreach(table IN LISTS tables)
    get_filename_component(name ${table} NAME_WE)
    set(output ${out_dir}/${name}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND Python3::Interpreter ${TESSERA_BINDGEN} table --modules ${module_dirs} --out ${output} ${table}
      DEPENDS ${table} ${module_files} ${TESSERA_BINDGEN_SOURCES}
      COMMENT "Generating bindings of ${name}" VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
  foreach(module IN LISTS modules)
    get_filename_component(name ${module} NAME_WE)
    set(output ${out_dir}/module_${name}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND Python3::Interpreter ${TESSERA_BINDGEN} module --modules ${module_dirs} --module ${name}
              --out ${output} ${tables}
      DEPENDS ${module_files} ${tables} ${TESSERA_BINDGEN_SOURCES}
      COMMENT "Generating the registration of module ${name}" VERBATIM)
    target_sources(${target} PRIVATE ${output})
  endforeach()
endfunction()
