// The SQLite gallery file: what it refuses (files that are no gallery, bad ids, wrong sizes,
// damaged Templates, duplicates) without losing what it holds; rows damaged behind its back left
// out of a load by name; one transaction per change, so a writer killed in the middle of an import
// leaves the file as it was; and readers that go on reading while another connection writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/allocation.h"
#include "gallery/gallery.h"
#include "store/sqlite_gallery.h"
#include "support/engine_fixture.h"
#include "support/scratch_dir.h"

namespace quorix::test {
namespace {

using store::GalleryStore;
using store::StoredTemplate;

struct StoreHolder {
  GalleryStore store{};
  StoreHolder() { store::InitGalleryStore(store); }
  ~StoreHolder() { store::CloseGalleryStore(store); }
};

StoredTemplate Entry(std::string_view id, const TemplateBytes& bytes, std::string_view finger = "") {
  return StoredTemplate{id, finger, bytes.data(), bytes.size(), nullptr, nullptr, 0};
}

std::vector<std::string> StoredIds(GalleryStore& s) {
  std::vector<std::string> ids;
  EXPECT_EQ(store::VisitStoredTemplates(
                s,
                [](void* context, const store::StoredEntry& entry) {
                  static_cast<std::vector<std::string>*>(context)->emplace_back(entry.id);
                  return true;
                },
                &ids),
            0);
  return ids;
}

TEST(SqliteGallery, RefusesFilesThatAreNoGallery) {
  const ScratchDir dir;
  StoreHolder holder;
  EXPECT_EQ(store::OpenGalleryStore(holder.store, (dir / "missing.db").c_str(), false), store::kStoreMissing);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.db")) << "opening never creates";
  ASSERT_EQ(store::CreateGalleryStore(holder.store, (dir / "g.db").c_str()), 0);
  store::CloseGalleryStore(holder.store);
  EXPECT_EQ(store::CreateGalleryStore(holder.store, (dir / "g.db").c_str()), store::kStoreExists);
  EXPECT_EQ(store::OpenGalleryStore(holder.store, (dir / "g.db").c_str(), true), 0);
  store::CloseGalleryStore(holder.store);

  std::ofstream(dir / "text.db") << "not a database at all, just some words\n";
  EXPECT_EQ(store::OpenGalleryStore(holder.store, (dir / "text.db").c_str(), false), store::kStoreNotAGallery);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "other.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "CREATE TABLE templates (id TEXT)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(store::OpenGalleryStore(holder.store, (dir / "other.db").c_str(), false), store::kStoreNotAGallery);
  EXPECT_NE(std::string(holder.store.message).find("not a quorix gallery"), std::string::npos) << holder.store.message;
}

TEST(SqliteGallery, RefusesBadEntriesAndKeepsWhatItHolds) {
  const ScratchDir dir;
  StoreHolder holder;
  GalleryStore& s = holder.store;
  ASSERT_EQ(store::CreateGalleryStore(s, (dir / "g.db").c_str()), 0);
  const TemplateBytes sound = MakeSyntheticTemplate(80);
  const StoredTemplate first[] = {Entry("alice", sound, "left index"), Entry("bob", sound)};
  ASSERT_EQ(store::PutStoredTemplates(s, first, 2), 0);

  TemplateBytes damaged = sound;
  damaged[200] ^= 4;
  TemplateBytes badKind = sound;
  badKind[4] = 7;
  struct Case {
    const char* what;
    StoredTemplate entry;
    int16_t status;
    const char* message;  // a piece the message must hold
  };
  const Case cases[] = {
      {"duplicate", Entry("alice", sound), gallery::kGalleryDuplicateId, "'alice'"},
      {"damaged", Entry("carol", damaged), StatusBadCrc, "checksum"},
      {"kind", Entry("carol", badKind), StatusBadKind, "kind"},
      {"short", StoredTemplate{"carol", "", sound.data(), 824, nullptr, nullptr, 0}, store::kStoreWrongSize, "824"},
      {"empty id", Entry("", sound), gallery::kGalleryBadId, "id"},
  };
  for (const Case& c : cases) {
    // A sound entry before the bad one: the change is one transaction, so it is not kept either.
    const StoredTemplate batch[] = {Entry("dave", sound), c.entry};
    EXPECT_EQ(store::PutStoredTemplates(s, batch, 2), c.status) << c.what;
    EXPECT_NE(std::string(s.message).find(c.message), std::string::npos) << c.what << ": " << s.message;
    EXPECT_EQ(StoredIds(s), (std::vector<std::string>{"alice", "bob"})) << c.what;
  }
  EXPECT_EQ(store::RemoveStoredTemplate(s, "nobody"), gallery::kGalleryUnknownId);
  EXPECT_EQ(store::RemoveStoredTemplate(s, "alice"), 0);
  EXPECT_EQ(StoredIds(s), (std::vector<std::string>{"bob"}));

  std::vector<uint8_t> back(825);
  ASSERT_EQ(store::ReadStoredTemplate(s, "bob", back.data()), 0);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), sound.begin()));
  EXPECT_EQ(store::ReadStoredTemplate(s, "alice", back.data()), gallery::kGalleryUnknownId);

  // The table itself refuses a wrong-size Template, whoever writes it.
  EXPECT_NE(sqlite3_exec(s.db, "INSERT INTO templates (id, template, quality) VALUES ('x', x'0102', 1)", nullptr,
                         nullptr, nullptr),
            SQLITE_OK);
}

TEST(SqliteGallery, LoadLeavesOutRowsDamagedBehindItsBack) {
  const ScratchDir dir;
  StoreHolder holder;
  GalleryStore& s = holder.store;
  ASSERT_EQ(store::CreateGalleryStore(s, (dir / "g.db").c_str()), 0);
  std::vector<TemplateBytes> templates;
  for (uint8_t score = 10; score < 15; ++score) templates.push_back(MakeSyntheticTemplate(score));
  std::vector<std::string> ids = {"t0", "t1", "t2", "t3", "t4"};
  // Enough rows behind them for a load to read, check and add several batches at once.
  constexpr int32_t kRows = 20000;
  for (int32_t i = static_cast<int32_t>(ids.size()); i < kRows; ++i) ids.push_back("bulk" + std::to_string(i));
  std::vector<StoredTemplate> entries;
  for (size_t i = 0; i < ids.size(); ++i) entries.push_back(Entry(ids[i], templates[i % templates.size()]));
  ASSERT_EQ(store::PutStoredTemplates(s, entries.data(), static_cast<int64_t>(entries.size())), 0);
  // One byte of t2's body and of a late row changed by someone else: their CRCs no longer match.
  TemplateBytes changed = templates[2];
  changed[99] ^= 0xFF;
  for (const char* id : {"t2", "bulk19990"}) {
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(s.db, "UPDATE templates SET template = ? WHERE id = ?", -1, &update, nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(update, 1, changed.data(), static_cast<int>(changed.size()), SQLITE_STATIC);
    sqlite3_bind_text(update, 2, id, -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
  }

  gallery::Gallery g{};
  gallery::InitGallery(g);
  ASSERT_EQ(gallery::AddToGallery(g, "t4", templates[0].data()), 0) << "already in memory";
  int64_t refused = 0;
  ASSERT_EQ(store::LoadStoreIntoGallery(s, g, 2, refused), 0);
  EXPECT_EQ(refused, 3);  // t2 and bulk19990 damaged, t4 held already
  EXPECT_NE(std::string(s.message).find("'t2'"), std::string::npos) << "the first in stored order: " << s.message;
  EXPECT_EQ(g.count, kRows - 2);
  EXPECT_LT(gallery::FindInGallery(g, "bulk19990"), 0);
  EXPECT_GE(gallery::FindInGallery(g, "bulk19999"), 0);
  for (const char* id : {"t0", "t1", "t3"}) {
    const int32_t index = gallery::FindInGallery(g, id);
    ASSERT_GE(index, 0) << id;
    std::vector<uint8_t> bytes(825);
    gallery::WriteGalleryTemplate(g.records[index], bytes.data());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), templates[static_cast<size_t>(id[1] - '0')].begin())) << id;
  }
  gallery::ReleaseGallery(g);
}

// Every allocation of a load made to fail in turn: the load reports it and the gallery is as before.
TEST(SqliteGallery, LoadAllocationFailuresLeaveTheGalleryAsItWas) {
  const ScratchDir dir;
  StoreHolder holder;
  GalleryStore& s = holder.store;
  ASSERT_EQ(store::CreateGalleryStore(s, (dir / "g.db").c_str()), 0);
  const TemplateBytes sound = MakeSyntheticTemplate();
  const StoredTemplate entries[] = {Entry("a", sound), Entry("b", sound), Entry("c", sound)};
  ASSERT_EQ(store::PutStoredTemplates(s, entries, 3), 0);
  const auto run = [&](int64_t fail, int64_t& sites) {
    gallery::Gallery g{};
    gallery::InitGallery(g);
    EXPECT_EQ(gallery::AddToGallery(g, "held", sound.data()), 0);
    const int64_t heldBefore = BlocksHeld();
    int64_t refused = 0;
    ArmAllocationFailure(fail);
    const int16_t status = store::LoadStoreIntoGallery(s, g, 2, refused);
    sites = AllocationsSoFar();
    ArmAllocationFailure(0);
    EXPECT_EQ(BlocksHeld(), heldBefore) << "allocation " << fail;
    EXPECT_EQ(g.count, status == 0 ? 4 : 1) << "allocation " << fail;
    EXPECT_EQ(gallery::FindInGallery(g, "held"), 0) << "allocation " << fail;
    gallery::ReleaseGallery(g);
    return status;
  };
  int64_t sites = 0;
  ASSERT_EQ(run(0, sites), 0);
  for (int64_t fail = 1; fail <= sites; ++fail) {
    int64_t ignored = 0;
    EXPECT_EQ(run(fail, ignored), StatusNoMemory) << "allocation " << fail;
  }
}

// A writer killed while its import transaction is open: the file holds what it held before, passes
// SQLite's integrity check, and takes the next import.
TEST(SqliteGallery, KilledImportLeavesTheGalleryWhole) {
  const ScratchDir dir;
  const std::string path = dir / "g.db";
  const TemplateBytes sound = MakeSyntheticTemplate();
  {
    StoreHolder holder;
    ASSERT_EQ(store::CreateGalleryStore(holder.store, path.c_str()), 0);
    const StoredTemplate before[] = {Entry("before", sound)};
    ASSERT_EQ(store::PutStoredTemplates(holder.store, before, 1), 0);
  }
  std::vector<std::string> ids;
  for (int32_t i = 0; i < 3 * static_cast<int32_t>(store::kProgressStep); ++i) ids.push_back("new" + std::to_string(i));
  std::vector<StoredTemplate> entries;
  for (const std::string& id : ids) entries.push_back(Entry(id, sound));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child imports and, a thousand Templates into its transaction, tells the parent and waits
    // to be killed.
    GalleryStore s;
    if (store::OpenGalleryStore(s, path.c_str(), false) != 0) _exit(3);
    store::PutStoredTemplates(
        s, entries.data(), static_cast<int64_t>(entries.size()),
        [](void* context, int64_t) {
          const char signal = 'x';
          if (write(*static_cast<int*>(context), &signal, 1) != 1) _exit(4);
          for (;;) pause();
        },
        &ready[1]);
    _exit(5);
  }
  close(ready[1]);
  char signal = 0;
  ASSERT_EQ(read(ready[0], &signal, 1), 1) << "the child reached the middle of its import";
  close(ready[0]);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  StoreHolder holder;
  ASSERT_EQ(store::OpenGalleryStore(holder.store, path.c_str(), false), 0);
  EXPECT_EQ(StoredIds(holder.store), (std::vector<std::string>{"before"}));
  sqlite3_stmt* check = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(holder.store.db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  ASSERT_EQ(store::PutStoredTemplates(holder.store, entries.data(), static_cast<int64_t>(entries.size())), 0);
  int64_t count = 0;
  ASSERT_EQ(store::CountStoredTemplates(holder.store, count), 0);
  EXPECT_EQ(count, 1 + static_cast<int64_t>(entries.size()));
}

// A reader in the middle of a listing while another connection stores and removes: the writer is
// not blocked, and the reader sees one consistent state to the end.
TEST(SqliteGallery, ReadersGoOnWhileOneWrites) {
  const ScratchDir dir;
  const std::string path = dir / "g.db";
  const TemplateBytes sound = MakeSyntheticTemplate();
  StoreHolder writer;
  ASSERT_EQ(store::CreateGalleryStore(writer.store, path.c_str()), 0);
  std::vector<std::string> ids = {"a", "b", "c"};
  std::vector<StoredTemplate> entries;
  for (const std::string& id : ids) entries.push_back(Entry(id, sound));
  ASSERT_EQ(store::PutStoredTemplates(writer.store, entries.data(), 3), 0);

  StoreHolder reader;
  ASSERT_EQ(store::OpenGalleryStore(reader.store, path.c_str(), true), 0);
  struct Walk {
    GalleryStore* writer;
    const TemplateBytes* sound;
    std::vector<std::string> seen;
    int16_t writes = 1;
  } walk{&writer.store, &sound, {}};
  ASSERT_EQ(store::VisitStoredTemplates(
                reader.store,
                [](void* context, const store::StoredEntry& entry) {
                  auto& w = *static_cast<Walk*>(context);
                  w.seen.emplace_back(entry.id);
                  if (w.seen.size() == 1) {
                    const StoredTemplate added[] = {Entry("d", *w.sound)};
                    w.writes = static_cast<int16_t>(store::PutStoredTemplates(*w.writer, added, 1) |
                                                    store::RemoveStoredTemplate(*w.writer, "c"));
                  }
                  return true;
                },
                &walk),
            0);
  EXPECT_EQ(walk.writes, 0) << writer.store.message;
  EXPECT_EQ(walk.seen, ids) << "the reader's state is the one it started with";
  EXPECT_EQ(StoredIds(reader.store), (std::vector<std::string>{"a", "b", "d"}));
}

}  // namespace
}  // namespace quorix::test
