#pragma once

// HarfBuzz's subsetter, loaded at its first use rather than at program start.
// The PDF writer cuts TrueType faces down itself and needs the subsetter for
// CFF (OpenType) faces only; loading it with HarfBuzz at every start would
// cost a short job more than a millisecond.
//
// Only HarfBuzz's header is included here, for the functions' types; the
// library itself is opened with dlopen.

#include <hb-subset.h>

struct HarfBuzzLibrary {
    decltype(&::hb_blob_create) blobCreate;
    decltype(&::hb_blob_destroy) blobDestroy;
    decltype(&::hb_blob_get_data) blobGetData;
    decltype(&::hb_face_create) faceCreate;
    decltype(&::hb_face_destroy) faceDestroy;
    decltype(&::hb_face_get_table_tags) faceGetTableTags;
    decltype(&::hb_face_reference_blob) faceReferenceBlob;
    decltype(&::hb_map_get) mapGet;
    decltype(&::hb_set_add) setAdd;
    decltype(&::hb_set_clear) setClear;
    decltype(&::hb_set_del) setDel;
    decltype(&::hb_subset_input_create_or_fail) inputCreate;
    decltype(&::hb_subset_input_destroy) inputDestroy;
    decltype(&::hb_subset_input_glyph_set) inputGlyphSet;
    decltype(&::hb_subset_input_set) inputSet;
    decltype(&::hb_subset_input_set_flags) inputSetFlags;
    decltype(&::hb_subset_plan_create_or_fail) planCreate;
    decltype(&::hb_subset_plan_destroy) planDestroy;
    decltype(&::hb_subset_plan_execute_or_fail) planExecute;
    decltype(&::hb_subset_plan_old_to_new_glyph_mapping) planGlyphMapping;
};

// The subsetter's functions, loaded on the first call and kept for the life
// of the process; null when the library or one of its functions cannot be
// loaded (the writer then embeds such a face whole).
const HarfBuzzLibrary *HarfBuzz();
