# Word report templates. Their parts are kept as readable XML under
# resources/doctemplates/ (common/ holds the parts all three share); at build time each
# template is packed into a .docx and compiled into <target> as ":/doctemplates/<name>".
# The target registers the resource itself with Q_INIT_RESOURCE(doctemplates).
function(ardentix_doc_templates target)
  if(NOT TARGET ardentix_docxpack)
    add_executable(ardentix_docxpack ${PROJECT_SOURCE_DIR}/tools/docxpack/docxpack.cpp)
    target_compile_options(ardentix_docxpack PRIVATE ${ARDENTIX_WARNINGS})
    target_include_directories(ardentix_docxpack PRIVATE ${Qt5Gui_PRIVATE_INCLUDE_DIRS})
    target_link_libraries(ardentix_docxpack PRIVATE Qt5::Gui)
  endif()

  set(src ${PROJECT_SOURCE_DIR}/resources/doctemplates)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/doctemplates)
  file(GLOB_RECURSE common_parts CONFIGURE_DEPENDS ${src}/common/*)
  set(qrc_files "")
  foreach(name profile_report_template contour_report_template measurement_report_template)
    file(GLOB_RECURSE parts CONFIGURE_DEPENDS ${src}/${name}/*)
    add_custom_command(
      OUTPUT ${out}/${name}.docx
      COMMAND ${CMAKE_COMMAND} -E make_directory ${out}
      COMMAND ardentix_docxpack ${out}/${name}.docx
              --picture word/media/image1.png 780x404 ${src}/common ${src}/${name}
      DEPENDS ardentix_docxpack ${common_parts} ${parts}
      COMMENT "Packing ${name}.docx"
      VERBATIM)
    string(APPEND qrc_files "    <file>${name}.docx</file>\n")
  endforeach()
  file(CONFIGURE OUTPUT ${out}/doctemplates.qrc CONTENT
       "<RCC>\n  <qresource prefix=\"/doctemplates\">\n${qrc_files}  </qresource>\n</RCC>\n")
  qt5_add_resources(template_resources ${out}/doctemplates.qrc)
  target_sources(${target} PRIVATE ${template_resources})
endfunction()
