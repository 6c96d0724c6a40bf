/*
 * Builds hand-made captures and Templates for the builder tests. MakeCapture copies NodeSpecs into
 * a HandCapture's own vectors, then points every node and the Capture into them. RandomCapture and
 * MakeIdentityCapture only produce NodeSpecs for it. EncodeTemplate writes entries into an
 * 825-byte record using the format constants, and IdentityTemplateEntries gives it triples that
 * match IdentityRelations. IndexedRows runs the builder's FindMatchingRows over a capture.
 */
#include "builder_fixtures.h"

#include <gtest/gtest.h>

#include "base/byte_fields.h"
#include "base/integer_width.h"

namespace quorix::test {

std::vector<int16_t> IndexedRows(const TemplateBuilder& builder, const Capture& capture, IndexCut cut) {
  std::vector<int16_t> rows(static_cast<size_t>(capture.nodeCount) + 1);  // a spare: an empty capture gets a buffer too
  // EXPECT rather than ASSERT, so a failed allocation still returns rows and the caller's own
  // checks run.
  EXPECT_TRUE(FindMatchingRows(builder, capture, rows.data(), cut));
  // Dropping the spare leaves exactly nodeCount entries.
  rows.pop_back();
  return rows;
}

std::unique_ptr<HandCapture> MakeCapture(const std::vector<NodeSpec>& specs) {
  auto hand = std::make_unique<HandCapture>();
  const size_t n = specs.size();
  // All three vectors are sized before any pointer is taken; nodes point at minutiae[i] and
  // relations[i].data(), so resizing them later would leave the nodes dangling.
  hand->minutiae.resize(n);
  hand->relations.resize(n);
  hand->nodes.resize(n);
  for (size_t i = 0; i < n; ++i) {
    hand->minutiae[i] = specs[i].position;
    // The position is copied whole, then its type is replaced by the spec's.
    hand->minutiae[i].type = specs[i].type;
    hand->relations[i] = specs[i].relations;
    hand->nodes[i] =
        MinutiaNode{&hand->minutiae[i], hand->relations[i].data(), static_cast<int16_t>(hand->relations[i].size())};
  }
  hand->capture = Capture{hand->nodes.data(), static_cast<int16_t>(n)};
  return hand;
}

std::unique_ptr<HandCapture> RandomCapture(std::mt19937& random, int32_t nodes, const Spread& spread) {
  const uint8_t types[] = {MinutiaEnding, MinutiaBifurcation, MinutiaUnknown};
  std::uniform_int_distribution<int32_t> distance(0, spread.distances);
  std::uniform_int_distribution<int32_t> angle(1, spread.angles);
  std::uniform_int_distribution<int32_t> count(0, spread.maxRelations);
  std::uniform_int_distribution<int32_t> rare(0, 40);
  std::vector<NodeSpec> specs;
  for (int32_t i = 0; i < nodes; ++i) {
    NodeSpec spec;
    spec.type = types[random() % 3];
    const int32_t relations = count(random);
    for (int32_t r = 0; r < relations; ++r) {
      // Distances fall in 0..spread.distances and both angles in 1..spread.angles, narrow ranges
      // so that many relations coincide.
      Relation relation{static_cast<int16_t>(distance(random)), static_cast<int16_t>(angle(random)),
                        static_cast<int16_t>(angle(random)), nullptr};
      // Each field goes to an extreme in about one draw of 41. Distances are offset by r, so r = 2
      // gives 32765 or -32766.
      if (rare(random) == 0) relation.distance = static_cast<int16_t>(random() % 2 ? 32767 - r : -32768 + r);
      if (rare(random) == 0) relation.angleAtOwner = static_cast<int16_t>(random() % 2 ? 32760 : -32768);
      if (rare(random) == 0) relation.angleAtTarget = static_cast<int16_t>(random() % 2 ? 32767 : -32768);
      spec.relations.push_back(relation);
    }
    specs.push_back(spec);
  }
  return MakeCapture(specs);
}

std::vector<Relation> IdentityRelations(int32_t identity, int32_t count) {
  std::vector<Relation> relations;
  for (int32_t r = 0; r < count; ++r) {
    // Identity bands are 300 apart. With 11 relations, identity 0 uses distances 10..210 and
    // identity 1 uses 310..510, so bands never overlap; angles run 30, 55, ... and 340, 315, ....
    relations.push_back(Relation{static_cast<int16_t>(300 * identity + 20 * r + 10), static_cast<int16_t>(30 + 25 * r),
                                 static_cast<int16_t>(340 - 25 * r), nullptr});
  }
  return relations;
}

std::unique_ptr<HandCapture> MakeIdentityCapture(const std::vector<int32_t>& identities, uint8_t type) {
  std::vector<NodeSpec> specs;
  // Each node gets the default six relations and a zero position.
  for (int32_t id : identities) specs.push_back(NodeSpec{type, IdentityRelations(id), {}});
  return MakeCapture(specs);
}

std::vector<uint8_t> EncodeTemplate(const std::vector<TemplateEntrySpec>& entries) {
  std::vector<uint8_t> bytes(kTemplateSize, 0);
  uint8_t* body = bytes.data() + kRecordHeaderSize;
  // Entries past kTemplateEntryCount are ignored; missing ones stay all zero.
  for (size_t e = 0; e < entries.size() && e < kTemplateEntryCount; ++e) {
    uint8_t* entry = body + e * kTemplateEntrySize;
    entry[0] = entries[e].score;
    entry[1] = entries[e].type;
    for (int32_t r = 0; r < kTripleCount; ++r) {
      WriteI16(entry + 2 + 6 * r, entries[e].triples[r].distance);
      WriteI16(entry + 4 + 6 * r, entries[e].triples[r].angleAtOwner);
      WriteI16(entry + 6 + 6 * r, entries[e].triples[r].angleAtTarget);
    }
  }
  bytes[kRecordKindOffset] = kRecordKind;
  WriteU16(bytes.data() + kRecordLengthOffset, kTemplateBodySize);
  bytes[kTemplateEntryCountOffset] = kTemplateEntryCount;
  // The CRC covers only the body, and it comes after every entry is written.
  WriteU32(bytes.data() + kRecordCrcOffset, Crc32(body, kTemplateBodySize, kCrcStart));
  return bytes;
}

std::vector<TemplateEntrySpec> IdentityTemplateEntries(uint8_t type) {
  std::vector<TemplateEntrySpec> entries(kTemplateEntryCount);
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    entries[e].type = type;
    // kTripleCount relations per entry, so each entry e uses its own distance band.
    const std::vector<Relation> relations = IdentityRelations(e, kTripleCount);
    for (int32_t r = 0; r < kTripleCount; ++r) {
      entries[e].triples[r] =
          TemplateTriple{relations[r].distance, relations[r].angleAtOwner, relations[r].angleAtTarget};
    }
  }
  return entries;
}

}  // namespace quorix::test
