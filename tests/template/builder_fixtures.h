// Hand-made captures and Templates for the builder tests: relation lists are chosen directly, so
// every correspondence is decided by the fixture, not by geometry.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "geometry/relations.h"
#include "template/builder_internal.h"
#include "template/capture_index.h"

namespace quorix::test {

struct NodeSpec {
  uint8_t type = MinutiaEnding;
  std::vector<Relation> relations;  // targets are left empty: the builder never reads them
  Minutia position{};               // x, y, dirX, dirY (the type comes from `type`)
};

// A capture whose nodes own nothing the builder would release; it must outlive the builder's use.
struct HandCapture {
  std::vector<Minutia> minutiae;
  std::vector<std::vector<Relation>> relations;
  std::vector<MinutiaNode> nodes;
  Capture capture{};
};

std::unique_ptr<HandCapture> MakeCapture(const std::vector<NodeSpec>& specs);

struct Spread {
  int32_t distances;  // relation values are drawn from small ranges so that many relations match
  int32_t angles;
  int32_t maxRelations;
};

// A capture of random typed nodes (ending, bifurcation, none) with random relation lists; now and
// then a value at the 16-bit extremes.
std::unique_ptr<HandCapture> RandomCapture(std::mt19937& random, int32_t nodes, const Spread& spread);

// Relations that only nodes of the same identity reproduce: `count` relations whose distances lie
// in a band of their own (sorted ascending, as built lists are).
std::vector<Relation> IdentityRelations(int32_t identity, int32_t count = 6);

// One node per identity, each with IdentityRelations(identity), all of `type`.
std::unique_ptr<HandCapture> MakeIdentityCapture(const std::vector<int32_t>& identities, uint8_t type = MinutiaEnding);

// The row the builder's search finds for each node of the capture, or -1; `cut` the index's layout
// (the library's own by default). Fails the current test when the index cannot be allocated.
std::vector<int16_t> IndexedRows(const TemplateBuilder& builder, const Capture& capture,
                                 IndexCut cut = IndexCut::BySize);

// A builder set up like the engine's, released when the holder goes.
struct BuilderHolder {
  TemplateBuilder builder;
  BuilderHolder() { InitTemplateBuilder(builder); }
  ~BuilderHolder() { ClearTemplateBuilder(builder); }
  BuilderHolder(const BuilderHolder&) = delete;
  BuilderHolder& operator=(const BuilderHolder&) = delete;
};

struct TemplateEntrySpec {
  uint8_t score = 100;
  uint8_t type = MinutiaEnding;
  TemplateTriple triples[kTripleCount]{};
};

// An 825-byte Template with a valid header and CRC.
std::vector<uint8_t> EncodeTemplate(const std::vector<TemplateEntrySpec>& entries);

// Twelve entries whose triples carry IdentityRelations(e, 11) values, so that a live node with the
// same relations reaches exactly entry e.
std::vector<TemplateEntrySpec> IdentityTemplateEntries(uint8_t type = MinutiaEnding);

}  // namespace quorix::test
