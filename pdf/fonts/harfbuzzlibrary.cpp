#include "pdf/fonts/harfbuzzlibrary.h"

#include <dlfcn.h>

namespace {

template <typename Function>
bool Resolve(void *handle, const char *name, Function *function)
{
    void *symbol = ::dlsym(handle, name);
    *function = reinterpret_cast<Function>(symbol);
    return symbol != nullptr;
}

bool Load(HarfBuzzLibrary *f)
{
    // Kept open for the life of the process, as the functions are.
    void *handle = ::dlopen(VELOTYP_HARFBUZZ_SUBSET_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return false;
    return Resolve(handle, "hb_blob_create", &f->blobCreate)
           && Resolve(handle, "hb_blob_destroy", &f->blobDestroy)
           && Resolve(handle, "hb_blob_get_data", &f->blobGetData)
           && Resolve(handle, "hb_face_create", &f->faceCreate)
           && Resolve(handle, "hb_face_destroy", &f->faceDestroy)
           && Resolve(handle, "hb_face_get_table_tags", &f->faceGetTableTags)
           && Resolve(handle, "hb_face_reference_blob", &f->faceReferenceBlob)
           && Resolve(handle, "hb_map_get", &f->mapGet) && Resolve(handle, "hb_set_add", &f->setAdd)
           && Resolve(handle, "hb_set_clear", &f->setClear)
           && Resolve(handle, "hb_set_del", &f->setDel)
           && Resolve(handle, "hb_subset_input_create_or_fail", &f->inputCreate)
           && Resolve(handle, "hb_subset_input_destroy", &f->inputDestroy)
           && Resolve(handle, "hb_subset_input_glyph_set", &f->inputGlyphSet)
           && Resolve(handle, "hb_subset_input_set", &f->inputSet)
           && Resolve(handle, "hb_subset_input_set_flags", &f->inputSetFlags)
           && Resolve(handle, "hb_subset_plan_create_or_fail", &f->planCreate)
           && Resolve(handle, "hb_subset_plan_destroy", &f->planDestroy)
           && Resolve(handle, "hb_subset_plan_execute_or_fail", &f->planExecute)
           && Resolve(handle, "hb_subset_plan_old_to_new_glyph_mapping", &f->planGlyphMapping);
}

} // namespace

const HarfBuzzLibrary *HarfBuzz()
{
    static HarfBuzzLibrary functions{};
    static const bool loaded = Load(&functions);
    return loaded ? &functions : nullptr;
}
