/*
 * Opens HarfBuzz's subset library once and fills a table of its function pointers, which
 * HarfBuzz() hands out, or null when the library or any one function is missing. Both the opening
 * and the resolving happen inside function-local statics. The first call therefore does the work,
 * C++ serialises that first initialisation, and every later call only reads the result.
 */
#include "pdf/fonts/harfbuzzlibrary.h"

#include "platform/sharedlibrary.h"

namespace {

// Stops at the first name that fails to resolve, since && short-circuits. The fields after it keep
// the null pointers that HarfBuzz() value-initialised, and the false result keeps that partly
// filled table from ever being handed out.
bool Load(HarfBuzzLibrary *f)
{
    // Kept open for the life of the process, as the functions are.
    static const SharedLibrary library(VELOTYP_HARFBUZZ_SUBSET_SONAME);
    if (!library.IsOpen())
        return false;
    const auto Resolve = [](const char *name, auto *function) {
        return library.Resolve(name, function);
    };
    return Resolve("hb_blob_create", &f->blobCreate) && Resolve("hb_blob_destroy", &f->blobDestroy)
           && Resolve("hb_blob_get_data", &f->blobGetData)
           && Resolve("hb_face_create", &f->faceCreate)
           && Resolve("hb_face_destroy", &f->faceDestroy)
           && Resolve("hb_face_get_table_tags", &f->faceGetTableTags)
           && Resolve("hb_face_reference_blob", &f->faceReferenceBlob)
           && Resolve("hb_map_get", &f->mapGet) && Resolve("hb_set_add", &f->setAdd)
           && Resolve("hb_set_clear", &f->setClear) && Resolve("hb_set_del", &f->setDel)
           && Resolve("hb_subset_input_create_or_fail", &f->inputCreate)
           && Resolve("hb_subset_input_destroy", &f->inputDestroy)
           && Resolve("hb_subset_input_glyph_set", &f->inputGlyphSet)
           && Resolve("hb_subset_input_set", &f->inputSet)
           && Resolve("hb_subset_input_set_flags", &f->inputSetFlags)
           && Resolve("hb_subset_plan_create_or_fail", &f->planCreate)
           && Resolve("hb_subset_plan_destroy", &f->planDestroy)
           && Resolve("hb_subset_plan_execute_or_fail", &f->planExecute)
           && Resolve("hb_subset_plan_old_to_new_glyph_mapping", &f->planGlyphMapping);
}

} // namespace

const HarfBuzzLibrary *HarfBuzz()
{
    static HarfBuzzLibrary functions{};
    static const bool loaded = Load(&functions);
    return loaded ? &functions : nullptr;
}
