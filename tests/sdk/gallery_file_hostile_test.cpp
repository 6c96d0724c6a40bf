// Gallery files that others have been at: files that are no gallery at all, cut short, of another
// layout, and sound galleries whose rows were rewritten behind the library's back through SQLite
// itself (constraints switched off). The C API names the fault and never crashes; a load that
// cannot finish leaves the in-memory gallery as it was, one that can leaves out exactly the
// damaged rows and names the first.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "quorix/gallery.h"
#include "support/engine_fixture.h"
#include "support/minutiae_sets.h"
#include "support/scratch_dir.h"

namespace quorix::test {
namespace {

// The first-page-only case also relies on this row count, because it needs a file of more than
// four pages.
constexpr int kSoundRows = 300;  // several of the file's 64 KiB pages

// A sound gallery of rows "r0".."r299", checkpointed so that the main file holds everything; with
// `captures`, each row keeps the FP codes of two captures.
void MakeGallery(const std::string& path, bool captures = false) {
  // Every row holds the same Template.
  const TemplateBytes sound = MakeSyntheticTemplate(60);
  // Two FP codes are made from seeded minutiae, and every row with captures shares the pair.
  const std::vector<uint8_t> codeA = FPCodeOf(SeededMinutiae(31, 30));
  const std::vector<uint8_t> codeB = FPCodeOf(SeededMinutiae(32, 26));
  const uint8_t* codes[] = {codeA.data(), codeB.data()};
  const size_t sizes[] = {codeA.size(), codeB.size()};
  std::vector<std::string> ids;
  for (int i = 0; i < kSoundRows; ++i) ids.push_back(std::string(1, 'r').append(std::to_string(i)));
  std::vector<quorix_gallery_file_entry> entries;
  // The entries point at the strings in ids, so ids must not change while entries is in use.
  for (const std::string& id : ids) {
    // With captures, each entry points at the shared code and size arrays with a count of 2.
    // Otherwise it has nulls and 0.
    entries.push_back({id.c_str(), "left thumb", sound.data(), sound.size(), captures ? codes : nullptr,
                       captures ? sizes : nullptr, captures ? 2u : 0u});
  }
  quorix_gallery_file* file = nullptr;
  ASSERT_EQ(quorix_gallery_file_create(path.c_str(), &file), QUORIX_OK);
  ASSERT_EQ(quorix_gallery_file_add(file, entries.data(), entries.size()), QUORIX_OK);
  quorix_gallery_file_close(file);
  sqlite3* db = nullptr;
  // The file is reopened with SQLite directly, after the library has closed it.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // The checkpoint copies the write-ahead log into the main file and empties it, so byte copies of
  // the main file and direct edits see every row.
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Changes a gallery the way another program could, constraints off.
void Tamper(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // Check constraints and foreign keys are switched off so that edits the schema would refuse go
  // through.
  const std::string all = "PRAGMA ignore_check_constraints = ON; PRAGMA foreign_keys = OFF; " + sql;
  char* error = nullptr;
  // On failure, SQLite's error text and the statement are printed.
  ASSERT_EQ(sqlite3_exec(db, all.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "") << ": " << sql;
  // The tampered state is checkpointed into the main file too; this result is not checked.
  sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
}

// Opens, counts, lists and loads the file into a gallery that holds one Template already.
struct Outcome {
  // The status of opening the file.
  quorix_status open = QUORIX_OK;
  quorix_status load = QUORIX_OK;
  // The number of rows the load left out, written by quorix_gallery_load.
  size_t refused = 0;
  // The rows the load added, not counting the Template that was already held.
  size_t loaded = 0;
  std::string message;
};

Outcome OpenAndLoad(const std::string& path) {
  Outcome outcome;
  quorix_gallery_file* file = nullptr;
  // A refused open must leave the handle null, and nothing more can be tried.
  outcome.open = quorix_gallery_file_open(path.c_str(), 1, &file);
  if (outcome.open != QUORIX_OK) {
    EXPECT_EQ(file, nullptr);
    return outcome;
  }
  size_t count = 0;
  const quorix_status counted = quorix_gallery_file_count(file, &count);
  // Counting and listing a damaged file may report QUORIX_STORAGE_FAILED, but nothing else.
  EXPECT_TRUE(counted == QUORIX_OK || counted == QUORIX_STORAGE_FAILED) << counted;
  size_t listed = 0;
  const quorix_status walked = quorix_gallery_file_list(
      file,
      [](void* context, const quorix_gallery_file_row* row) -> int {
        // Every string field reaches the callback as a C string, even where the stored value is
        // NULL, as in the "NULL where text belongs" case.
        EXPECT_TRUE(row->id != nullptr && row->finger != nullptr && row->enrolled_at != nullptr)
            << "a host is handed C strings, never null";
        ++*static_cast<size_t*>(context);
        return 1;
      },
      &listed);
  EXPECT_TRUE(walked == QUORIX_OK || walked == QUORIX_STORAGE_FAILED) << walked;
  quorix_gallery* gallery = nullptr;
  EXPECT_EQ(quorix_gallery_create(&gallery), QUORIX_OK);
  // The Template already held shows whether a load disturbs a gallery's existing contents.
  const TemplateBytes held = MakeSyntheticTemplate(10);
  EXPECT_EQ(quorix_gallery_add(gallery, "held", held.data(), held.size()), QUORIX_OK);
  outcome.load = quorix_gallery_load(gallery, file, 2, &outcome.refused);
  // One is subtracted for the Template that was already held.
  outcome.loaded = quorix_gallery_count(gallery) - 1;
  if (outcome.load != QUORIX_OK) {
    EXPECT_EQ(outcome.loaded, 0u) << "a failed load keeps nothing";
  }
  std::vector<uint8_t> back(QUORIX_TEMPLATE_SIZE);
  // The held Template is still readable after the load, whether it succeeded or failed.
  EXPECT_EQ(quorix_gallery_template(gallery, "held", back.data(), back.size()), QUORIX_OK);
  // The message is copied into the outcome while the file is still open.
  outcome.message = quorix_gallery_file_message(file);
  quorix_gallery_destroy(gallery);
  quorix_gallery_file_close(file);
  return outcome;
}

TEST(HostileGalleryFile, FilesThatAreNoGalleryOrCutShort) {
  const ScratchDir folder;
  const std::string sound = folder / "sound.db";
  MakeGallery(sound);
  // The whole sound file is read as bytes, to be cut and rewritten below.
  std::ifstream in(sound, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // More than four 64 KiB pages keeps "first page only", "cut at half" and "cut inside the last
  // page" three different files.
  ASSERT_GT(bytes.size(), 4u * 65536u);
  const auto write = [&](const std::string& name, const std::string& content) {
    std::ofstream(folder / name, std::ios::binary) << content;
    return folder / name;
  };
  // The sound file's first 16 bytes are followed by 5000 bytes from a simple arithmetic sequence.
  std::string magicThenNoise = bytes.substr(0, 16);
  for (int i = 0; i < 5000; ++i) magicThenNoise.push_back(static_cast<char>(i * 131 + 7));
  // A directory carries a gallery's name.
  std::filesystem::create_directories(folder / "folder.db");

  struct Case {
    const char* what;
    std::string path;
    quorix_status open;
  };
  // Files SQLite cannot take as a database, including one with only its opening bytes, are
  // QUORIX_NOT_A_GALLERY. A real gallery cut short, and a directory, are QUORIX_STORAGE_FAILED.
  const Case cases[] = {
      {"empty file", write("empty.db", ""), QUORIX_NOT_A_GALLERY},
      {"text", write("text.db", "id,template\nalice,00ff\n"), QUORIX_NOT_A_GALLERY},
      {"SQLite magic, then noise", write("noise.db", magicThenNoise), QUORIX_NOT_A_GALLERY},
      {"first page only", write("page.db", bytes.substr(0, 65536)), QUORIX_STORAGE_FAILED},
      {"cut at half", write("half.db", bytes.substr(0, bytes.size() / 2)), QUORIX_STORAGE_FAILED},
      {"cut inside the last page", write("last.db", bytes.substr(0, bytes.size() - 1000)), QUORIX_STORAGE_FAILED},
      {"a folder", folder / "folder.db", QUORIX_STORAGE_FAILED},
  };
  for (const Case& c : cases) {
    quorix_gallery_file* file = nullptr;
    EXPECT_EQ(quorix_gallery_file_open(c.path.c_str(), 1, &file), c.open) << c.what;
    EXPECT_EQ(file, nullptr) << c.what;
    // The close call is given a null handle in every case.
    quorix_gallery_file_close(file);
  }
}

TEST(HostileGalleryFile, RowsAndLayoutChangedBehindTheLibrarysBack) {
  const ScratchDir folder;
  struct Case {
    const char* what;
    const char* sql;
    quorix_status open;
    quorix_status load;
    size_t refused;
    const char* message;  // a piece the message must hold
  };
  // Damage to single rows keeps the load QUORIX_OK with that many rows refused. A missing table or
  // column fails the whole load as QUORIX_STORAGE_FAILED. A changed user_version or application_id
  // is refused at open. In "body changed", substr keeps bytes 1 to 400, puts 0xAA in as the 401st
  // and resumes at 402, so the length stays 825 and only the checksum catches it. "kind changed"
  // rewrites the 5th byte the same way. "NULL where text belongs" rebuilds the table without its
  // constraints, so NULL can be stored.
  const Case cases[] = {
      {"Template one byte short", "UPDATE templates SET template = substr(template, 1, 824) WHERE id = 'r7'", QUORIX_OK,
       QUORIX_OK, 1, "'r7'"},
      {"Template one byte long", "UPDATE templates SET template = template || x'00' WHERE id = 'r8'", QUORIX_OK,
       QUORIX_OK, 1, "825"},
      {"Template a number", "UPDATE templates SET template = 7 WHERE id = 'r9'", QUORIX_OK, QUORIX_OK, 1, "'r9'"},
      {"body changed",
       "UPDATE templates SET template = substr(template, 1, 400) || x'AA' || substr(template, 402) "
       "WHERE id IN ('r1', 'r2')",
       QUORIX_OK, QUORIX_OK, 2, "checksum"},
      {"kind changed",
       "UPDATE templates SET template = substr(template, 1, 4) || x'07' || substr(template, 6) "
       "WHERE id = 'r3'",
       QUORIX_OK, QUORIX_OK, 1, "kind"},
      {"empty id", "UPDATE templates SET id = '' WHERE id = 'r4'", QUORIX_OK, QUORIX_OK, 1, "id"},
      {"id too long", "UPDATE templates SET id = printf('%.1100c', 'x') WHERE id = 'r5'", QUORIX_OK, QUORIX_OK, 1,
       "id"},
      {"id with a zero byte", "UPDATE templates SET id = CAST(x'72003600' AS TEXT) WHERE id = 'r6'", QUORIX_OK,
       QUORIX_OK, 1, "id"},
      {"NULL where text belongs",
       "CREATE TABLE loose (id TEXT, finger TEXT, template BLOB, quality INTEGER, enrolled_at TEXT);"
       "INSERT INTO loose SELECT id, finger, template, quality, enrolled_at FROM templates;"
       "DROP TABLE captures; DROP TABLE templates; ALTER TABLE loose RENAME TO templates;"
       "UPDATE templates SET id = NULL, finger = NULL, enrolled_at = NULL WHERE id = 'r4'",
       QUORIX_OK, QUORIX_OK, 1, "id"},
      {"every row damaged", "UPDATE templates SET template = substr(template, 1, 100)", QUORIX_OK, QUORIX_OK,
       kSoundRows, "825"},
      {"Templates table gone", "DROP TABLE captures; DROP TABLE templates", QUORIX_OK, QUORIX_STORAGE_FAILED, 0,
       "templates"},
      {"Template column renamed", "ALTER TABLE templates RENAME COLUMN template TO record", QUORIX_OK,
       QUORIX_STORAGE_FAILED, 0, "template"},
      {"newer layout", "PRAGMA user_version = 2", QUORIX_NOT_A_GALLERY, QUORIX_OK, 0, ""},
      {"other application", "PRAGMA application_id = 7", QUORIX_NOT_A_GALLERY, QUORIX_OK, 0, ""},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh gallery file named after it.
    const std::string path = folder / (std::string(c.what) + ".db");
    MakeGallery(path);
    Tamper(path, c.sql);
    const Outcome outcome = OpenAndLoad(path);
    EXPECT_EQ(outcome.open, c.open) << c.what;
    // A refused open leaves no load to check.
    if (outcome.open != QUORIX_OK) continue;
    EXPECT_EQ(outcome.load, c.load) << c.what << ": " << outcome.message;
    EXPECT_EQ(outcome.refused, c.refused) << c.what;
    if (c.load == QUORIX_OK) {
      // Loaded rows plus refused rows make up all rows: "body changed" loads 300 - 2 = 298.
      EXPECT_EQ(outcome.loaded, kSoundRows - c.refused) << c.what;
    }
    EXPECT_NE(outcome.message.find(c.message), std::string::npos) << c.what << ": " << outcome.message;
  }
}

// The captures' FP codes rewritten behind the library's back: a load of finger records leaves out
// exactly the enrollees whose FP codes no longer check and names the first; enrollees whose
// captures are gone count as stored without captures; a layout it cannot read fails whole.
TEST(HostileGalleryFile, CapturesChangedBehindTheLibrarysBack) {
  const ScratchDir folder;
  struct Case {
    const char* what;
    const char* sql;
    quorix_status load;
    size_t refused;
    size_t without;
    const char* message;  // a piece the message must hold
  };
  // In "an FP code cut short" the message names 'r3', even though 'r9' comes first in the SQL.
  // "more captures" uses a recursive query that gives r20 positions 2 to 70, copies of position 0,
  // for 71 captures in all. "captures of an id not stored" moves r6's captures to an id with no
  // Template, so r6 counts as stored without captures. Dropping the first byte of every code
  // refuses all 300 rows and names 'r0'.
  const Case cases[] = {
      {"a byte of an FP code changed",
       "UPDATE captures SET fp_code = substr(fp_code, 1, 30) || x'5A' || substr(fp_code, 32) "
       "WHERE id = 'r7' AND position = 1",
       QUORIX_OK, 1, 0, "'r7'"},
      {"an FP code cut short", "UPDATE captures SET fp_code = substr(fp_code, 1, 20) WHERE id IN ('r9', 'r3')",
       QUORIX_OK, 2, 0, "'r3'"},
      {"an FP code empty", "UPDATE captures SET fp_code = x'' WHERE id = 'r11'", QUORIX_OK, 1, 0, "'r11'"},
      {"an FP code a number", "UPDATE captures SET fp_code = 12 WHERE id = 'r12'", QUORIX_OK, 1, 0, "'r12'"},
      {"kind changed",
       "UPDATE captures SET fp_code = substr(fp_code, 1, 4) || x'02' || substr(fp_code, 6) "
       "WHERE id = 'r13' AND position = 0",
       QUORIX_OK, 1, 0, "kind"},
      {"more captures than a finger record holds",
       "WITH RECURSIVE n(k) AS (SELECT 2 UNION ALL SELECT k + 1 FROM n WHERE k < 70) "
       "INSERT INTO captures (id, position, fp_code) SELECT 'r20', k, "
       "(SELECT fp_code FROM captures WHERE id = 'r20' AND position = 0) FROM n",
       QUORIX_OK, 1, 0, "more captures"},
      {"captures of one enrollee gone", "DELETE FROM captures WHERE id = 'r5'", QUORIX_OK, 0, 1, ""},
      {"captures of an id not stored", "UPDATE captures SET id = 'nobody' WHERE id = 'r6'", QUORIX_OK, 0, 1, ""},
      {"every FP code damaged", "UPDATE captures SET fp_code = substr(fp_code, 2)", QUORIX_OK, kSoundRows, 0, "'r0'"},
      {"captures table gone", "DROP TABLE captures", QUORIX_STORAGE_FAILED, 0, 0, "captures"},
      {"FP code column renamed", "ALTER TABLE captures RENAME COLUMN fp_code TO record", QUORIX_STORAGE_FAILED, 0, 0,
       "fp_code"},
  };
  for (const Case& c : cases) {
    const std::string path = folder / (std::string(c.what) + ".db");
    MakeGallery(path, true);
    Tamper(path, c.sql);
    quorix_gallery_file* file = nullptr;
    ASSERT_EQ(quorix_gallery_file_open(path.c_str(), 1, &file), QUORIX_OK) << c.what;
    quorix_gallery* gallery = nullptr;
    ASSERT_EQ(quorix_gallery_create(&gallery), QUORIX_OK);
    // A pair record already held shows whether the load disturbs the gallery's existing contents.
    const std::vector<uint8_t> held = FPCodeOf(SeededMinutiae(5, 20));
    ASSERT_EQ(quorix_gallery_add_pair_record(gallery, "held", held.data(), held.size()), QUORIX_OK);
    // The value 99 shows if a count is left unwritten.
    size_t refused = 99;
    size_t without = 99;
    EXPECT_EQ(quorix_gallery_load_pair_records(gallery, file, 2, &refused, &without), c.load) << c.what;
    const std::string message = quorix_gallery_file_message(file);
    if (c.load == QUORIX_OK) {
      EXPECT_EQ(refused, c.refused) << c.what;
      EXPECT_EQ(without, c.without) << c.what;
      // The held record plus the rows neither refused nor without captures remain. With one
      // enrollee's captures gone, that is 1 + 300 - 0 - 1 = 300.
      EXPECT_EQ(quorix_gallery_pair_count(gallery), 1 + kSoundRows - c.refused - c.without) << c.what;
    } else {
      EXPECT_EQ(quorix_gallery_pair_count(gallery), 1u) << c.what << ": a failed load keeps nothing";
    }
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
    quorix_gallery_destroy(gallery);
    quorix_gallery_file_close(file);
  }
  // Read alone, a damaged row's captures are refused with its id named.
  const std::string path = folder / "alone.db";
  MakeGallery(path, true);
  // The substr edit keeps r2's code at its length and changes one byte, so only the checksum
  // catches it.
  Tamper(path, "UPDATE captures SET fp_code = substr(fp_code, 1, 30) || x'5A' || substr(fp_code, 32) WHERE id = 'r2'");
  quorix_gallery_file* file = nullptr;
  ASSERT_EQ(quorix_gallery_file_open(path.c_str(), 1, &file), QUORIX_OK);
  // length starts at 7, so the reset to 0 on failure is visible.
  size_t length = 7;
  std::vector<uint8_t> record(4096);
  EXPECT_EQ(quorix_gallery_file_finger_record(file, "r2", record.data(), record.size(), &length), QUORIX_BAD_CRC);
  EXPECT_EQ(length, 0u);
  EXPECT_NE(std::string(quorix_gallery_file_message(file)).find("'r2'"), std::string::npos)
      << quorix_gallery_file_message(file);
  // The other rows of the same file still read as sound.
  EXPECT_EQ(quorix_gallery_file_finger_record(file, "r1", record.data(), record.size(), &length), QUORIX_OK);
  EXPECT_GT(length, 0u);
  quorix_gallery_file_close(file);
}

// A row of the wrong size is named when it is read on its own, and the file still takes changes.
TEST(HostileGalleryFile, AWrongSizeRowIsNamedWhenReadAlone) {
  const ScratchDir folder;
  const std::string path = folder / "g.db";
  MakeGallery(path);
  // A two-byte value replaces r0's 825-byte Template.
  Tamper(path, "UPDATE templates SET template = x'0102' WHERE id = 'r0'");
  quorix_gallery_file* file = nullptr;
  ASSERT_EQ(quorix_gallery_file_open(path.c_str(), 0, &file), QUORIX_OK);
  // The buffer is filled with 0xEE, so any byte written by a refused read would show.
  std::vector<uint8_t> back(QUORIX_TEMPLATE_SIZE, 0xEE);
  EXPECT_EQ(quorix_gallery_file_template(file, "r0", back.data(), back.size()), QUORIX_WRONG_SIZE);
  EXPECT_NE(std::string(quorix_gallery_file_message(file)).find("'r0'"), std::string::npos)
      << quorix_gallery_file_message(file);
  EXPECT_EQ(back, std::vector<uint8_t>(QUORIX_TEMPLATE_SIZE, 0xEE)) << "nothing written";
  // The damaged row can still be removed and stored again under the same id.
  EXPECT_EQ(quorix_gallery_file_remove(file, "r0"), QUORIX_OK);
  const TemplateBytes sound = MakeSyntheticTemplate(60);
  const quorix_gallery_file_entry entry{"r0", nullptr, sound.data(), sound.size(), nullptr, nullptr, 0};
  EXPECT_EQ(quorix_gallery_file_add(file, &entry, 1), QUORIX_OK);
  // The replaced row reads back as sound.
  EXPECT_EQ(quorix_gallery_file_template(file, "r0", back.data(), back.size()), QUORIX_OK);
  quorix_gallery_file_close(file);
}

}  // namespace
}  // namespace quorix::test
