// The catalogue of a batch: an index.html in every folder of the output
// tree with its subfolders and pictures, for browsing a collection from the
// disk (file://, no server, no network). Everything a page shows is in the
// page itself: the pictures' facts are embedded, never fetched.
#ifndef WPG_TOOL_CATALOGUE_H
#define WPG_TOOL_CATALOGUE_H

#include <string>
#include <vector>

#include "batch.h"

namespace wpgtool {

// What the catalogue knows of one input beyond its batch item and result.
struct CatalogueEntry {
    std::vector<std::string> outputs; // every file written for it (the output, its preview)
    std::string thumbnail; // a PNG written for it, or empty
};

// Writes DIR/index.html and DIR/SUB/index.html for every folder holding
// outputs (or folders that do). `entries` runs parallel to `items` and
// `results`. False with `error` when a page could not be written, or when
// a folder holds an index.html the catalogue did not write, which is kept.
bool writeCatalogue(const std::string& dir, const std::vector<BatchItem>& items, const std::vector<ItemResult>& results,
                    const std::vector<CatalogueEntry>& entries, std::string* error);

} // namespace wpgtool

#endif
