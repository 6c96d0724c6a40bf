// The matching stage for one record, on the probe's bit-set layout. Rows are offered in Template
// order and every node keeps the first row it corresponds to, as the builder's search does; the
// score is the share of rows some node reached. Two shortcuts cannot change any result: a row stops
// asking once no node could still reach the matches it needs in the questions left, and (only when
// the caller gives a floor) a record stops once the rows left cannot lift it to the floor.
#include "gallery/record_scoring.h"

#include <cstring>

#include "base/allocation.h"
#include "gallery/block_carving.h"

namespace quorix::gallery {
namespace {

constexpr int32_t kWordBits = 64;
constexpr uint64_t kAllBits = ~uint64_t{0};
constexpr size_t kCacheMargin = 128;

// The first relation of the group whose distance is at least `value`.
inline int32_t FirstAtDistance(const ProbeGroup& group, int32_t value) {
  const int32_t offset = value - group.distanceOrigin;
  if (offset <= 0) return 0;
  return offset < group.distanceSpan ? group.firstAtDistance[offset] : group.relationCount;
}

inline int32_t ScoreOfRows(int32_t rows) { return rows * kPercent / kTemplateEntryCount; }

// Per record: which nodes have their row, and how many members of each group do not.
struct RecordState {
  int32_t groupOpen[kMaxProbeGroups];
  int32_t assignedCount;
};

// One relation's values, from either form of record.
struct RelationValues {
  int32_t distance;
  int32_t atOwner;
  int32_t atTarget;
};

inline RelationValues ValuesOf(const int16_t (&relation)[3]) { return {relation[0], relation[1], relation[2]}; }
inline RelationValues ValuesOf(uint32_t word) {
  return {PackedDistance(word), PackedAtOwner(word), PackedAtTarget(word)};
}

// Counts, for one relation of a row, every open node of the group with a relation within the
// tolerances, once however many of its relations are. Returns the highest count so far.
inline int32_t Ask(const ProbeIndex& index, const ProbeGroup& group, RelationValues relation, ScoringScratch& scratch,
                   int32_t& touchedCount, int32_t best) {
  const Tolerances& t = index.tolerances;
  const int32_t lo = FirstAtDistance(group, relation.distance - t.distance);
  const int32_t hi = FirstAtDistance(group, relation.distance + t.distance + 1);
  if (lo >= hi) return best;
  const auto atOwner = static_cast<uint32_t>(relation.atOwner - group.angleOrigin[0]);
  const auto atTarget = static_cast<uint32_t>(relation.atTarget - group.angleOrigin[1]);
  if (atOwner >= static_cast<uint32_t>(group.angleSpan[0]) || atTarget >= static_cast<uint32_t>(group.angleSpan[1])) {
    return best;
  }
  const uint64_t* owners = group.angleSets[0] + static_cast<size_t>(atOwner) * static_cast<size_t>(group.wordCount);
  const uint64_t* targets = group.angleSets[1] + static_cast<size_t>(atTarget) * static_cast<size_t>(group.wordCount);
  if (++scratch.question == 0) {  // the numbering wrapped: no stamp may claim the new number
    std::memset(scratch.stamps, 0, sizeof(uint32_t) * static_cast<size_t>(index.nodeCount));
    scratch.question = 1;
  }
  const int32_t lastWord = (hi - 1) / kWordBits;
  uint64_t mask = kAllBits << (lo % kWordBits);
  for (int32_t w = lo / kWordBits; w <= lastWord; ++w) {
    uint64_t bits = owners[w] & targets[w] & mask;
    mask = kAllBits;
    if (w == lastWord) bits &= kAllBits >> (kWordBits - 1 - (hi - 1) % kWordBits);
    while (bits != 0) {
      const int32_t k = w * kWordBits + __builtin_ctzll(bits);
      bits &= bits - 1;
      const int32_t s = group.owner[k];
      if (scratch.assigned[s] != 0 || scratch.stamps[s] == scratch.question) continue;
      scratch.stamps[s] = scratch.question;
      const int32_t count = ++scratch.counts[s];
      if (count == 1) scratch.touched[touchedCount++] = static_cast<int16_t>(s);
      if (count > best) best = count;
    }
  }
  return best;
}

// Offers row e: every open node that corresponds to it takes it. True when one did.
template <class Relation>
bool OfferRow(const ProbeIndex& index, const ProbeGroup& group, const Relation* relations, ScoringScratch& scratch,
              RecordState& state) {
  int32_t touchedCount = 0;
  int32_t best = 0;
  for (int32_t i = 0; i < kTripleCount; ++i) {
    best = Ask(index, group, ValuesOf(relations[i]), scratch, touchedCount, best);
    // No node can still reach the fewest matches any member needs: the rest cannot change the row.
    if (best + (kTripleCount - 1 - i) < group.needed) break;
  }
  bool reached = false;
  for (int32_t t = 0; t < touchedCount; ++t) {
    const int32_t s = scratch.touched[t];
    const int32_t count = scratch.counts[s];
    scratch.counts[s] = 0;
    if (count < index.needed[s]) continue;
    scratch.assigned[s] = 1;
    scratch.assignedList[state.assignedCount++] = static_cast<int16_t>(s);
    for (int32_t m = 0; m < index.groupCount; ++m) {
      if ((index.nodeGroups[s] >> m) & 1u) --state.groupOpen[m];
    }
    reached = true;
  }
  return reached;
}

// Record: GalleryRecord or PackedRecord; both hold rows of relations and a type per row.
template <class Record>
int16_t ScoreOnLayout(const ProbeIndex& index, const Record& record, ScoringScratch& scratch, int16_t floor) {
  RecordState state;
  state.assignedCount = 0;
  for (int32_t g = 0; g < index.groupCount; ++g) state.groupOpen[g] = index.groups[g].memberCount;
  int32_t reached = 0;
  for (int32_t e = 0; e < kTemplateEntryCount; ++e) {
    if (floor > 0 && ScoreOfRows(reached + kTemplateEntryCount - e) < floor) break;
    const int32_t g = index.groupOfType[record.type[e]];
    if (g < 0 || state.groupOpen[g] == 0) continue;
    if (OfferRow(index, index.groups[g], record.relations[e], scratch, state)) ++reached;
  }
  for (int32_t a = 0; a < state.assignedCount; ++a) scratch.assigned[scratch.assignedList[a]] = 0;
  return static_cast<int16_t>(ScoreOfRows(reached));
}

}  // namespace

int16_t InitScoringScratch(ScoringScratch& scratch, const ScoredProbe& probe) {
  scratch = ScoringScratch{};
  if (!probe.indexed) return BuildCaptureIndex(scratch.fallback, *probe.capture) ? StatusOk : StatusNoMemory;
  const int32_t n = probe.index->nodeCount;
  // Workers write their scratch all the time: a margin on both sides keeps two workers' arrays
  // off a shared cache line.
  const size_t bytes = kCacheMargin + CarvedBytes<uint8_t>(n) * 2 + CarvedBytes<uint32_t>(n) +
                       CarvedBytes<int16_t>(n) * 2 + kCacheMargin;
  scratch.block = static_cast<uint8_t*>(AllocateBytes(bytes));
  if (scratch.block == nullptr) return StatusNoMemory;
  std::memset(scratch.block, 0, bytes);
  uint8_t* cursor = scratch.block + kCacheMargin;
  scratch.counts = Carve<uint8_t>(cursor, n);
  scratch.assigned = Carve<uint8_t>(cursor, n);
  scratch.stamps = Carve<uint32_t>(cursor, n);
  scratch.touched = Carve<int16_t>(cursor, n);
  scratch.assignedList = Carve<int16_t>(cursor, n);
  return StatusOk;
}

void ReleaseScoringScratch(ScoringScratch& scratch) {
  ReleaseArray(scratch.block);
  ReleaseCaptureIndex(scratch.fallback);
  scratch = ScoringScratch{};
}

namespace {

void Decode(const GalleryRecord& record, DecodedTemplate& decoded) { DecodeGalleryRecord(record, decoded); }
void Decode(const PackedRecord& record, DecodedTemplate& decoded) { DecodePackedRecord(record, decoded); }

// Either record form: through the probe's index, or decoded for a probe too large to index.
template <typename Record>
int16_t ScoreHeldRecord(const ScoredProbe& probe, const Record& record, ScoringScratch& scratch, int16_t floor) {
  if (probe.indexed) return ScoreOnLayout(*probe.index, record, scratch, floor);
  DecodedTemplate decoded;
  Decode(record, decoded);
  return ScoreDecodedOnIndex(probe.index->tolerances, scratch.fallback, *probe.capture, decoded);
}

}  // namespace

int16_t ScoreRecord(const ScoredProbe& probe, const GalleryRecord& record, ScoringScratch& scratch, int16_t floor) {
  return ScoreHeldRecord(probe, record, scratch, floor);
}

int16_t ScoreRecord(const ScoredProbe& probe, const PackedRecord& record, ScoringScratch& scratch, int16_t floor) {
  if (const GalleryRecord* full = WideRecordOf(record)) return ScoreHeldRecord(probe, *full, scratch, floor);
  return ScoreHeldRecord(probe, record, scratch, floor);
}

}  // namespace quorix::gallery
