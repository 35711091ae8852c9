/*
 * Turns lists of C function names into typed tables of function pointers, so that graphics code
 * can call Cairo, Pango, libpng, libjpeg and libdeflate without the linker ever seeing those
 * names. A list macro expanded inside a struct gives one pointer field for each name, with its
 * signature taken from the library's own header. Callers fetch a table through its accessor and
 * call through the field, as in cairoLibrary().cairo_save(context). The accessors end the program
 * when something is missing, while openLibrary and missingDrawingFunctions hand the failure back
 * as a value.
 */
#pragma once

// Private to the graphics library: the drawing libraries, loaded when they are first used.
//
// Cairo, Pango (with GLib, HarfBuzz, fontconfig, FreeType and the X11 libraries under them),
// libpng and libjpeg are some thirty shared libraries. Linked into the program, the dynamic loader
// maps and relocates every one of them before `main`, which was most of what a warm start cost
// before its first weather report, and that report draws nothing. So the program does not link
// them: each group is opened with dlopen the first time a picture is drawn, a text measured or an
// image coded, and the functions the graphics code calls are looked up once, by name, into a table.
// A library or function that is missing stops the program with a message that names it.

#include <cairo.h>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <pango/pangocairo.h>
#include <png.h>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libdeflate.h>

namespace platform::drawing {

// A list applies the macro X to each name, so whoever expands it decides what a name becomes: with
// NRV_DRAWING_FUNCTION_POINTER, the entry cairo_arc becomes a field cairo_arc of type pointer to
// the real function. A name must be declared by one of the headers included above, or the struct
// does not compile. Each line but the last needs its closing backslash, since the macro ends at
// the first line without one. An object-like macro must not be listed under its macro name: it
// would be replaced before X sees it, and the field would carry the replacement's name.
#define NRV_CAIRO_FUNCTIONS(X)                                                                                         \
    X(cairo_arc)                                                                                                       \
    X(cairo_arc_negative)                                                                                              \
    X(cairo_clip)                                                                                                      \
    X(cairo_clip_extents)                                                                                              \
    X(cairo_close_path)                                                                                                \
    X(cairo_copy_clip_rectangle_list)                                                                                  \
    X(cairo_create)                                                                                                    \
    X(cairo_curve_to)                                                                                                  \
    X(cairo_destroy)                                                                                                   \
    X(cairo_fill)                                                                                                      \
    X(cairo_font_options_create)                                                                                       \
    X(cairo_font_options_set_antialias)                                                                                \
    X(cairo_font_options_set_hint_metrics)                                                                             \
    X(cairo_font_options_set_hint_style)                                                                               \
    X(cairo_get_matrix)                                                                                                \
    X(cairo_get_source)                                                                                                \
    X(cairo_identity_matrix)                                                                                           \
    X(cairo_image_surface_create)                                                                                      \
    X(cairo_image_surface_create_for_data)                                                                             \
    X(cairo_image_surface_get_data)                                                                                    \
    X(cairo_image_surface_get_height)                                                                                  \
    X(cairo_image_surface_get_stride)                                                                                  \
    X(cairo_image_surface_get_width)                                                                                   \
    X(cairo_line_to)                                                                                                   \
    X(cairo_mask_surface)                                                                                              \
    X(cairo_move_to)                                                                                                   \
    X(cairo_new_path)                                                                                                  \
    X(cairo_new_sub_path)                                                                                              \
    X(cairo_paint)                                                                                                     \
    X(cairo_paint_with_alpha)                                                                                          \
    X(cairo_pattern_add_color_stop_rgba)                                                                               \
    X(cairo_pattern_create_linear)                                                                                     \
    X(cairo_pattern_create_radial)                                                                                     \
    X(cairo_pattern_destroy)                                                                                           \
    X(cairo_pattern_set_extend)                                                                                        \
    X(cairo_pattern_set_filter)                                                                                        \
    X(cairo_pop_group_to_source)                                                                                       \
    X(cairo_push_group)                                                                                                \
    X(cairo_rectangle)                                                                                                 \
    X(cairo_rectangle_list_destroy)                                                                                    \
    X(cairo_restore)                                                                                                   \
    X(cairo_rotate)                                                                                                    \
    X(cairo_save)                                                                                                      \
    X(cairo_scale)                                                                                                     \
    X(cairo_set_line_cap)                                                                                              \
    X(cairo_set_line_join)                                                                                             \
    X(cairo_set_line_width)                                                                                            \
    X(cairo_set_matrix)                                                                                                \
    X(cairo_set_operator)                                                                                              \
    X(cairo_set_source)                                                                                                \
    X(cairo_set_source_rgba)                                                                                           \
    X(cairo_set_source_surface)                                                                                        \
    X(cairo_stroke)                                                                                                    \
    X(cairo_surface_destroy)                                                                                           \
    X(cairo_surface_flush)                                                                                             \
    X(cairo_transform)                                                                                                 \
    X(cairo_translate)                                                                                                 \
    X(cairo_user_to_device)

// Looked up through Pango's Cairo library, which brings Pango, GObject and GLib with it.
#define NRV_PANGO_FUNCTIONS(X)                                                                                         \
    X(g_free)                                                                                                          \
    X(g_object_ref)                                                                                                    \
    X(g_object_unref)                                                                                                  \
    X(pango_cairo_context_set_font_options)                                                                            \
    X(pango_cairo_context_set_resolution)                                                                              \
    X(pango_cairo_font_map_new)                                                                                        \
    X(pango_cairo_show_glyph_string)                                                                                   \
    X(pango_cairo_show_layout)                                                                                         \
    X(pango_cairo_update_context)                                                                                      \
    X(pango_context_get_metrics)                                                                                       \
    X(pango_context_set_round_glyph_positions)                                                                         \
    X(pango_font_describe)                                                                                             \
    X(pango_font_description_free)                                                                                     \
    X(pango_font_description_get_family)                                                                               \
    X(pango_font_description_new)                                                                                      \
    X(pango_font_description_set_absolute_size)                                                                        \
    X(pango_font_description_set_family)                                                                               \
    X(pango_font_description_set_style)                                                                                \
    X(pango_font_description_set_weight)                                                                               \
    X(pango_font_description_to_string)                                                                                \
    X(pango_font_get_glyph_extents)                                                                                    \
    X(pango_font_map_create_context)                                                                                   \
    X(pango_font_metrics_get_ascent)                                                                                   \
    X(pango_font_metrics_get_descent)                                                                                  \
    X(pango_font_metrics_unref)                                                                                        \
    X(pango_glyph_string_free)                                                                                         \
    X(pango_glyph_string_new)                                                                                          \
    X(pango_glyph_string_set_size)                                                                                     \
    X(pango_layout_get_extents)                                                                                        \
    X(pango_layout_get_iter)                                                                                           \
    X(pango_layout_get_line_readonly)                                                                                  \
    X(pango_layout_get_width)                                                                                          \
    X(pango_layout_iter_free)                                                                                          \
    X(pango_layout_iter_get_line_yrange)                                                                               \
    X(pango_layout_iter_next_line)                                                                                     \
    X(pango_layout_line_get_extents)                                                                                   \
    X(pango_layout_new)                                                                                                \
    X(pango_layout_set_alignment)                                                                                      \
    X(pango_layout_set_ellipsize)                                                                                      \
    X(pango_layout_set_font_description)                                                                               \
    X(pango_layout_set_height)                                                                                         \
    X(pango_layout_set_justify)                                                                                        \
    X(pango_layout_set_text)                                                                                           \
    X(pango_layout_set_width)                                                                                          \
    X(pango_layout_set_wrap)

// png_jmpbuf is a macro over png_set_longjmp_fn. PNGs are read through the full API, since the
// simplified one reads Adam7-interlaced 16-bit pictures wrongly (libpng 1.6.39); they are written
// without libpng, around libdeflate (below).
#define NRV_PNG_FUNCTIONS(X)                                                                                           \
    X(png_create_info_struct)                                                                                          \
    X(png_create_read_struct)                                                                                          \
    X(png_destroy_read_struct)                                                                                         \
    X(png_error)                                                                                                       \
    X(png_get_image_height)                                                                                            \
    X(png_get_image_width)                                                                                             \
    X(png_get_io_ptr)                                                                                                  \
    X(png_get_rowbytes)                                                                                                \
    X(png_longjmp)                                                                                                     \
    X(png_read_end)                                                                                                    \
    X(png_read_info)                                                                                                   \
    X(png_read_row)                                                                                                    \
    X(png_read_update_info)                                                                                            \
    X(png_set_add_alpha)                                                                                               \
    X(png_set_alpha_mode)                                                                                              \
    X(png_set_expand)                                                                                                  \
    X(png_set_gray_to_rgb)                                                                                             \
    X(png_set_interlace_handling)                                                                                      \
    X(png_set_longjmp_fn)                                                                                              \
    X(png_set_option)                                                                                                  \
    X(png_set_read_fn)                                                                                                 \
    X(png_set_scale_16)

// jpeg_create_compress and jpeg_create_decompress are macros over the capitalised functions.
#define NRV_JPEG_FUNCTIONS(X)                                                                                          \
    X(jpeg_CreateCompress)                                                                                             \
    X(jpeg_CreateDecompress)                                                                                           \
    X(jpeg_destroy_compress)                                                                                           \
    X(jpeg_destroy_decompress)                                                                                         \
    X(jpeg_finish_compress)                                                                                            \
    X(jpeg_finish_decompress)                                                                                          \
    X(jpeg_mem_dest)                                                                                                   \
    X(jpeg_mem_src)                                                                                                    \
    X(jpeg_read_header)                                                                                                \
    X(jpeg_read_scanlines)                                                                                             \
    X(jpeg_set_defaults)                                                                                               \
    X(jpeg_set_quality)                                                                                                \
    X(jpeg_start_compress)                                                                                             \
    X(jpeg_start_decompress)                                                                                           \
    X(jpeg_std_error)                                                                                                  \
    X(jpeg_write_scanlines)

// PNGs are written with libdeflate, which compresses a screen some three times faster than zlib at a
// like size.
#define NRV_DEFLATE_FUNCTIONS(X)                                                                                       \
    X(libdeflate_alloc_compressor)                                                                                     \
    X(libdeflate_crc32)                                                                                                \
    X(libdeflate_free_compressor)                                                                                      \
    X(libdeflate_zlib_compress)                                                                                        \
    X(libdeflate_zlib_compress_bound)

// A call through a table entry whose name is also a function-like macro (GLib has one for
// g_object_ref) puts the entry in parentheses: `(pangoLibrary().g_object_ref)(object)`.
#define NRV_DRAWING_FUNCTION_POINTER(name) decltype(&::name) name;

// The operand of decltype is not evaluated, so naming the function there takes its type without
// making the program refer to the symbol, and nothing has to be linked. The leading :: is needed
// because the field has the same name as the function: it makes the type come from the global
// declaration and not from the struct's own scope. Calls through a field are checked against the
// header's parameter types like direct calls. The fields have no initializers, so a table declared
// without braces holds indeterminate pointers until each one is assigned.
struct Cairo {
    NRV_CAIRO_FUNCTIONS(NRV_DRAWING_FUNCTION_POINTER)
};
// The g_ entries are here because Pango's objects are GLib objects: a layout, context or font map
// is released with g_object_unref, and text that Pango allocates with g_free. Font descriptions,
// metrics, glyph strings and layout iterators are not such objects and have their own release
// functions in the list. A function-like macro such as g_object_ref does no harm inside the list
// or the struct, because the preprocessor expands it only when an opening parenthesis follows the
// name, and there a closing parenthesis or a semicolon does.
struct Pango {
    NRV_PANGO_FUNCTIONS(NRV_DRAWING_FUNCTION_POINTER)
};
// libpng reports an error by jumping and not by returning, so a reader must set its jump target
// before the first call that can fail, and no C++ object with a destructor may be created between
// that point and the jump. The transformations are requested after png_read_info and take effect
// in png_read_update_info, so png_get_rowbytes is right for the row buffer only after that: a row
// of 100 RGB pixels at 8 bits is 300 bytes before and 400 once alpha is added. An interlaced
// picture needs every row read once in each of its 7 passes.
struct PNG {
    NRV_PNG_FUNCTIONS(NRV_DRAWING_FUNCTION_POINTER)
};
// The error manager filled by jpeg_std_error has to be attached to the codec structure before the
// create call, because that call can already report an error. Its standard handler for fatal
// errors exits the process, so a caller that wants to survive a damaged picture must replace the
// handler with one that does not return, such as a jump. jpeg_mem_src keeps a pointer to the input
// and does not copy it, so the bytes must outlive the decoding. jpeglib.h uses FILE and size_t
// without declaring them, which is why cstdio is included above it.
struct JPEG {
    NRV_JPEG_FUNCTIONS(NRV_DRAWING_FUNCTION_POINTER)
};
// The data of a PNG's IDAT chunks is a zlib stream, hence the zlib form of the compressor and not
// the raw or gzip one. libdeflate compresses a whole buffer in one call and cannot continue into a
// second one, so the output is allocated at the size libdeflate_zlib_compress_bound gives, and the
// compress call returns the bytes really used, or 0 when they did not fit. The CRC belongs to the
// PNG chunks around the stream: it covers a chunk's type and data but not its length. One
// compressor must not be used by two threads at once.
struct Deflate {
    NRV_DEFLATE_FUNCTIONS(NRV_DRAWING_FUNCTION_POINTER)
};

// Each table is filled on its first use, once for the process and from any thread; a library or a
// function that cannot be found stops the program with the reason.
const Cairo& cairoLibrary();
// The GLib functions need no accessor of their own, since a lookup through an opened library also
// searches the libraries it depends on. A cairo_t made through cairoLibrary() can be passed to the
// pango_cairo functions of this table, because the loader keeps one copy of Cairo in the process
// and both tables lead to it.
const Pango& pangoLibrary();
// The macro png_jmpbuf would call the linked function, so its expansion has to be written out
// through the table: setjmp(*pngLibrary().png_set_longjmp_fn(png, longjmp, sizeof(jmp_buf))). The
// size is passed so that libpng can tell whether its idea of jmp_buf matches the caller's. The
// setjmp must stand in the function that does the reading, as a jump into a function that has
// returned is undefined.
const PNG& pngLibrary();
// The create macros add two arguments that a call through the table must give itself, as in
// jpegLibrary().jpeg_CreateDecompress(&info, JPEG_LIB_VERSION, sizeof(info)). The library compares
// both with its own values and raises a fatal error when they differ, which catches headers that
// do not match the library loaded at run time.
const JPEG& jpegLibrary();
// Compressing through this table takes four steps in order: allocate a compressor for a level, ask
// for the bound of the input's size, compress, and free the compressor. The checksum function
// works without a compressor and starts from 0; a chunk in several pieces is handled by passing
// the previous result back in.
const Deflate& deflateLibrary();

// Opens a shared library by its name and finds each of the functions in it (or in the libraries it
// brings): the addresses in the order of `names`, or why not.
struct OpenedLibrary {
    // Pairs with the requested names by position: for strlen and memcmp, functions[0] is strlen
    // and functions[1] is memcmp. The list is empty on failure, even when some of the names were
    // found, so a half-filled table cannot result. The addresses are untyped because one list
    // holds functions of many signatures; each must be converted to its exact function type before
    // it is called, and nothing checks that conversion.
    std::vector<void*> functions;
    // No value means success, so this is to be checked before functions is indexed. The text
    // begins with the library's name and says whether the library could not be loaded or which
    // function it lacks; more detail may follow, so callers should not compare the whole text.
    std::optional<std::string> error;
};
OpenedLibrary openLibrary(const char* soname, const std::vector<const char*>& names);

// Why each table that could not be filled could not, without stopping the program: empty when
// every library and every function the tables name is found.
std::vector<std::string> missingDrawingFunctions();

} // namespace platform::drawing
