# The source files of each library, listed by hand so that a file is built
# only where it is named: a new file is added to its module's list here.
# Both the main build and the fuzz build include this file; FOLIAN_ROOT is
# the top of the source tree.

# DOS services over the host: the only code that includes OS headers.
set(FOLIAN_DOS_SOURCES
    ${FOLIAN_ROOT}/src/dos/clock.cpp
    ${FOLIAN_ROOT}/src/dos/console.cpp
    ${FOLIAN_ROOT}/src/dos/dir_listing.cpp
    ${FOLIAN_ROOT}/src/dos/exec.cpp
    ${FOLIAN_ROOT}/src/dos/handles.cpp
    ${FOLIAN_ROOT}/src/dos/host_input.cpp
    ${FOLIAN_ROOT}/src/dos/paths.cpp
    ${FOLIAN_ROOT}/src/dos/private_dir.cpp
    ${FOLIAN_ROOT}/src/dos/search.cpp
    ${FOLIAN_ROOT}/src/dos/stop_signals.cpp
    ${FOLIAN_ROOT}/src/dos/user_files.cpp)

# The print settings, paper sizes and the alternate-font record's fields
# (the record itself is alt_font_block.cpp, FOLIAN.EXE's alone).
set(FOLIAN_SETTINGS_SOURCES
    ${FOLIAN_ROOT}/src/settings/alt_font.cpp
    ${FOLIAN_ROOT}/src/settings/paper.cpp
    ${FOLIAN_ROOT}/src/settings/settings.cpp
    ${FOLIAN_ROOT}/src/settings/user_alt_font.cpp)
set(FOLIAN_ALT_FONT_BLOCK_SOURCES ${FOLIAN_ROOT}/src/settings/alt_font_block.cpp)

# Symbol sets, UTF-8 and host text.
set(FOLIAN_CHARSET_SOURCES
    ${FOLIAN_ROOT}/src/charset/host_names.cpp
    ${FOLIAN_ROOT}/src/charset/host_text.cpp
    ${FOLIAN_ROOT}/src/charset/symbol_sets.cpp
    ${FOLIAN_ROOT}/src/charset/transliterate.cpp
    ${FOLIAN_ROOT}/src/charset/utf8.cpp)

# Syntax highlighting: the styles, the first-line table and the loader of
# the module (no Qt here); the module itself, the only code that includes
# Qt and KSyntaxHighlighting headers, is built on its own and loaded when a
# run highlights.
set(FOLIAN_HIGHLIGHT_SOURCES
    ${FOLIAN_ROOT}/src/highlight/first_line.cpp
    ${FOLIAN_ROOT}/src/highlight/loader.cpp
    ${FOLIAN_ROOT}/src/highlight/styles.cpp)
set(FOLIAN_HIGHLIGHT_MODULE_SOURCES ${FOLIAN_ROOT}/src/highlight/module.cpp)

# FOLIAN's own modules, one library each: file lists, titles, the output,
# the engine and the run driver (not its entry point).
set(FOLIAN_FILES_SOURCES
    ${FOLIAN_ROOT}/src/files/collation.cpp
    ${FOLIAN_ROOT}/src/files/file_list.cpp
    ${FOLIAN_ROOT}/src/files/file_specs.cpp
    ${FOLIAN_ROOT}/src/files/list_sort.cpp
    ${FOLIAN_ROOT}/src/files/normalize_path.cpp)
set(FOLIAN_TITLES_SOURCES
    ${FOLIAN_ROOT}/src/titles/compile_template.cpp
    ${FOLIAN_ROOT}/src/titles/date_time_text.cpp
    ${FOLIAN_ROOT}/src/titles/render_template.cpp)
set(FOLIAN_OUTPUT_SOURCES
    ${FOLIAN_ROOT}/src/output/channel.cpp
    ${FOLIAN_ROOT}/src/output/macro.cpp
    ${FOLIAN_ROOT}/src/output/spool.cpp)
set(FOLIAN_ENGINE_SOURCES
    ${FOLIAN_ROOT}/src/engine/buffers.cpp
    ${FOLIAN_ROOT}/src/engine/held_columns.cpp
    ${FOLIAN_ROOT}/src/engine/highlight_text.cpp
    ${FOLIAN_ROOT}/src/engine/layout.cpp
    ${FOLIAN_ROOT}/src/engine/line_marks.cpp
    ${FOLIAN_ROOT}/src/engine/render.cpp
    ${FOLIAN_ROOT}/src/engine/scan_plain.cpp
    ${FOLIAN_ROOT}/src/engine/sides.cpp
    ${FOLIAN_ROOT}/src/engine/text_lines.cpp
    ${FOLIAN_ROOT}/src/engine/write_segment.cpp)
set(FOLIAN_DRIVER_SOURCES
    ${FOLIAN_ROOT}/src/driver/dos_front.cpp
    ${FOLIAN_ROOT}/src/driver/highlighting.cpp
    ${FOLIAN_ROOT}/src/driver/options.cpp
    ${FOLIAN_ROOT}/src/driver/project.cpp
    ${FOLIAN_ROOT}/src/driver/reconcile.cpp
    ${FOLIAN_ROOT}/src/driver/run.cpp
    ${FOLIAN_ROOT}/src/driver/usage.cpp)
# All of them, for the fuzz build's one library.
set(FOLIAN_CORE_SOURCES ${FOLIAN_FILES_SOURCES} ${FOLIAN_TITLES_SOURCES} ${FOLIAN_OUTPUT_SOURCES}
    ${FOLIAN_ENGINE_SOURCES} ${FOLIAN_DRIVER_SOURCES})

# Repository facts through libgit2: the only code that includes git2.h.
set(FOLIAN_REPO_SOURCES
    ${FOLIAN_ROOT}/src/repo/history.cpp
    ${FOLIAN_ROOT}/src/repo/line_changes.cpp
    ${FOLIAN_ROOT}/src/repo/repositories.cpp)

# The `folian` command's front end (FOLIAN.EXE started as `folian`).
set(FOLIAN_CLI_SOURCES
    ${FOLIAN_ROOT}/src/cli/command.cpp
    ${FOLIAN_ROOT}/src/cli/command_line.cpp
    ${FOLIAN_ROOT}/src/cli/messages.cpp)

# TYPSEL (not its entry point).
set(FOLIAN_TYPSEL_SOURCES
    ${FOLIAN_ROOT}/src/typsel/fields.cpp
    ${FOLIAN_ROOT}/src/typsel/record_file.cpp
    ${FOLIAN_ROOT}/src/typsel/typsel.cpp)

# The PCL renderer: the reader and interpreter, then the PDF and cairo
# outputs (not the converter's entry point).
set(FOLIAN_RENDER_READER_SOURCES
    ${FOLIAN_ROOT}/src/render/command_table.cpp
    ${FOLIAN_ROOT}/src/render/interpreter.cpp
    ${FOLIAN_ROOT}/src/render/macro_store.cpp
    ${FOLIAN_ROOT}/src/render/page_model.cpp
    ${FOLIAN_ROOT}/src/render/pcl_tokenizer.cpp)
set(FOLIAN_RENDER_SOURCES
    ${FOLIAN_RENDER_READER_SOURCES}
    ${FOLIAN_ROOT}/src/render/cairo_sink.cpp
    ${FOLIAN_ROOT}/src/render/convert.cpp
    ${FOLIAN_ROOT}/src/render/output_file.cpp
    ${FOLIAN_ROOT}/src/render/pdf_content.cpp
    ${FOLIAN_ROOT}/src/render/pdf_font.cpp
    ${FOLIAN_ROOT}/src/render/pdf_glyphs.cpp
    ${FOLIAN_ROOT}/src/render/pdf_stream_queue.cpp
    ${FOLIAN_ROOT}/src/render/pdf_writer.cpp)

# Printers above the DOS layer: the printer ports, CUPS queues, network
# printers and the PDF outputs (they draw with the renderer).
set(FOLIAN_PRINTERS_SOURCES
    ${FOLIAN_ROOT}/src/printers/network.cpp
    ${FOLIAN_ROOT}/src/printers/pdf_output.cpp
    ${FOLIAN_ROOT}/src/printers/ports.cpp
    ${FOLIAN_ROOT}/src/printers/queue.cpp)

# The CUPS filter: the job's options and FOLIAN's console (pure, shared with
# the fuzz build), then FOLIAN.EXE started, the run and the entry point's
# work (not main).
set(FOLIAN_CUPS_OPTION_SOURCES
    ${FOLIAN_ROOT}/src/cups/folian_console.cpp
    ${FOLIAN_ROOT}/src/cups/job_options.cpp)
set(FOLIAN_CUPS_SOURCES
    ${FOLIAN_CUPS_OPTION_SOURCES}
    ${FOLIAN_ROOT}/src/cups/child.cpp
    ${FOLIAN_ROOT}/src/cups/filter_main.cpp
    ${FOLIAN_ROOT}/src/cups/filter_run.cpp)
