// Rankings as a gallery search must give them: best score first, ties in the order of the ids.
#pragma once

#include <string>
#include <vector>

#include "quorix/gallery.hpp"

namespace quorix::test {

// Puts one-by-one scores into the order of a search's results.
void SortAsRanked(std::vector<GalleryMatch>& matches);

// Expects `found` to be `expected`, rank by rank, ids and scores; `what` names the case.
void ExpectRanking(const std::vector<GalleryMatch>& found, const std::vector<GalleryMatch>& expected,
                   const std::string& what);

}  // namespace quorix::test
