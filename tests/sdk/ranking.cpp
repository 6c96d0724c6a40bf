/*
 * Orders gallery matches as a search ranks them, higher score first and equal scores by ascending
 * id, and checks a found ranking against an expected one rank by rank.
 */
#include "ranking.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorix::test {

void SortAsRanked(std::vector<GalleryMatch>& matches) {
  std::sort(matches.begin(), matches.end(), [](const GalleryMatch& a, const GalleryMatch& b) {
    return a.score != b.score ? a.score > b.score : a.id < b.id;
  });
}

void ExpectRanking(const std::vector<GalleryMatch>& found, const std::vector<GalleryMatch>& expected,
                   const std::string& what) {
  ASSERT_EQ(found.size(), expected.size()) << what;
  for (size_t r = 0; r < expected.size(); ++r) {
    EXPECT_EQ(found[r].id, expected[r].id) << what << ", rank " << r;
    EXPECT_EQ(found[r].score, expected[r].score) << what << ", rank " << r;
  }
}

}  // namespace quorix::test
