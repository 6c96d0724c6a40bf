// The SQLite gallery file. Its layout is marked with an application id and a version, so that any
// other SQLite file is refused rather than changed. Templates are checked on the way in (the table
// also refuses any row whose Template is not 825 bytes, whoever writes it) and again on the way out
// into an in-memory gallery, which is where a row damaged behind the library's back is caught.
#include "store/sqlite_gallery.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include <new>
#include <system_error>
#include <thread>

#include "base/allocation.h"
#include "base/record_layout.h"
#include "gallery/gallery_record.h"
#include "gallery/parallel_runs.h"
#include "match/record_set.h"

namespace quorix::store {
namespace {

constexpr int32_t kApplicationId = 0x51584731;  // "QXG1"
constexpr int32_t kLayoutVersion = 1;
constexpr int32_t kBusyMilliseconds = 10000;  // a writer waits this long for another to finish
// Large pages keep a Template inside its page (no overflow chain) and make loading a straight read.
constexpr const char* kCreateSql =
    "PRAGMA page_size = 65536;"
    "PRAGMA journal_mode = WAL;"
    "BEGIN IMMEDIATE;"
    "CREATE TABLE templates ("
    "  id TEXT PRIMARY KEY NOT NULL CHECK (length(CAST(id AS BLOB)) BETWEEN 1 AND 1024),"
    "  finger TEXT NOT NULL DEFAULT '',"
    "  template BLOB NOT NULL CHECK (typeof(template) = 'blob' AND length(template) = 825),"
    "  quality INTEGER NOT NULL,"
    "  enrolled_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')));"
    "CREATE TABLE captures ("
    "  id TEXT NOT NULL REFERENCES templates (id) ON DELETE CASCADE,"
    "  position INTEGER NOT NULL,"
    "  fp_code BLOB NOT NULL,"
    "  PRIMARY KEY (id, position));"
    "PRAGMA application_id = 1364739889;"
    "PRAGMA user_version = 1;"
    "COMMIT;";
static_assert(kApplicationId == 1364739889);

void SetMessage(GalleryStore& store, const char* format, ...) __attribute__((format(printf, 2, 3)));
void SetMessage(GalleryStore& store, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(store.message, sizeof(store.message), format, arguments);
  va_end(arguments);
}

int16_t SqliteFailure(GalleryStore& store, const char* what) {
  SetMessage(store, "%s: %s", what, store.db != nullptr ? sqlite3_errmsg(store.db) : "no database");
  return kStoreFailed;
}

// A prepared statement that finalizes itself.
struct Statement {
  sqlite3_stmt* handle = nullptr;
  ~Statement() { sqlite3_finalize(handle); }
};

bool Prepare(GalleryStore& store, Statement& statement, const char* sql) {
  return sqlite3_prepare_v2(store.db, sql, -1, &statement.handle, nullptr) == SQLITE_OK;
}

bool Execute(GalleryStore& store, const char* sql) {
  return sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Rolls back unless committed.
struct Transaction {
  GalleryStore& store;
  bool open = false;
  explicit Transaction(GalleryStore& s) : store(s) {}
  bool Begin(const char* sql) { return open = Execute(store, sql); }
  bool Commit() {
    if (!Execute(store, "COMMIT")) return false;
    open = false;
    return true;
  }
  ~Transaction() {
    if (open) Execute(store, "ROLLBACK");
  }
};

bool FileExists(const char* path) {
  struct stat info;
  return stat(path, &info) == 0;
}

// A gallery holds biometric data: its file is made here, for its owner alone (0600 less the
// umask), before SQLite opens it, since SQLite would create it world-readable (0644 less the
// umask). SQLite gives the write-ahead log and its index the mode of the database file, so they are
// private too. O_EXCL refuses any name that is taken, a dangling link included, without a window
// between the check and the creation.
constexpr mode_t kGalleryFileMode = 0600;

int16_t MakePrivateFile(GalleryStore& store, const char* path) {
  const int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kGalleryFileMode);
  if (descriptor < 0) {
    const int error = errno;
    if (error == EEXIST) {
      SetMessage(store, "a file of this name exists already; a new gallery needs a new file");
      return kStoreExists;
    }
    SetMessage(store, "cannot create the gallery: %s", std::strerror(error));
    return kStoreFailed;
  }
  close(descriptor);
  return StatusOk;
}

int16_t Connect(GalleryStore& store, const char* path, int flags) {
  if (sqlite3_open_v2(path, &store.db, flags, nullptr) != SQLITE_OK) {
    const int16_t status = SqliteFailure(store, "cannot open the gallery");
    CloseGalleryStore(store);
    return status;
  }
  sqlite3_busy_timeout(store.db, kBusyMilliseconds);
  sqlite3_extended_result_codes(store.db, 1);
  if (!Execute(store, "PRAGMA foreign_keys = ON")) {
    const int16_t status = SqliteFailure(store, "cannot set up the gallery");
    CloseGalleryStore(store);
    return status;
  }
  return StatusOk;
}

// A file cut short after its last checkpoint: SQLite reads the missing pages as zeros and would
// show what is left as rows. The header's page count (when SQLite vouches for it, bytes 92..95
// equal to the change counter at 24..27) must fit in the file. While a write-ahead log exists the
// main file may be mid-checkpoint, and the log then completes it: no verdict is drawn.
bool CutShort(const char* path, int64_t& fileBytes, int64_t& headerBytes) {
  const std::string log = std::string(path) + "-wal";
  struct stat info;
  if (stat(log.c_str(), &info) == 0 || stat(path, &info) != 0) return false;
  fileBytes = static_cast<int64_t>(info.st_size);
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  uint8_t header[100];
  const bool read = std::fread(header, 1, sizeof header, file) == sizeof header;
  std::fclose(file);
  if (!read || std::memcmp(header, "SQLite format 3", 16) != 0) return false;
  const auto bigEndian = [&header](int at) {
    return uint32_t{header[at]} << 24 | uint32_t{header[at + 1]} << 16 | uint32_t{header[at + 2]} << 8 |
           uint32_t{header[at + 3]};
  };
  const uint32_t pageSizeField = uint32_t{header[16]} << 8 | header[17];
  const int64_t pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
  if (bigEndian(92) != bigEndian(24)) return false;
  headerBytes = pageSize * bigEndian(28);
  return fileBytes < headerBytes;
}

int16_t ReadPragma(GalleryStore& store, const char* sql, int32_t& value) {
  Statement statement;
  if (!Prepare(store, statement, sql) || sqlite3_step(statement.handle) != SQLITE_ROW) {
    return SqliteFailure(store, "not a readable SQLite file");
  }
  value = sqlite3_column_int(statement.handle, 0);
  return StatusOk;
}

// A text column as a view that is also a C string: SQLite ends its text in a NUL, and a NULL (a row
// rewritten behind the library's back, or no memory to convert the value) reads as "", never as a
// null pointer that a host would be handed.
std::string_view TextColumn(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text != nullptr ? std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                         : std::string_view("");
}

bool BindText(sqlite3_stmt* statement, int column, std::string_view text) {
  // An empty view may have no data at all, which SQLite would bind as NULL: bind empty text.
  const char* bytes = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text(statement, column, bytes, static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}

bool BindBlob(sqlite3_stmt* statement, int column, const uint8_t* bytes, size_t size) {
  return sqlite3_bind_blob(statement, column, bytes, static_cast<int>(size), SQLITE_STATIC) == SQLITE_OK;
}

const char* CheckWords(int16_t status) {
  switch (status) {
    case StatusBadKind: return "its kind byte is not 1";
    case StatusBadCount: return "its entry count is not 12";
    case StatusBadCrc: return "its checksum does not match its contents (damaged)";
    default: return "it is not a sound Template";
  }
}

const char* FPCodeWords(match::PrepareStatus status) {
  switch (status) {
    case match::PrepareStatus::BadCrc: return "its checksum does not match its contents (damaged)";
    case match::PrepareStatus::BadKind: return "its kind byte is not 1";
    case match::PrepareStatus::BadSize: return "it is shorter than its header says";
    case match::PrepareStatus::TooManyMinutiae: return "it holds more minutiae than the pair matcher takes";
    default: return "its minutia count does not fit its length";
  }
}

int16_t FPCodeStatus(match::PrepareStatus status) {
  switch (status) {
    case match::PrepareStatus::NoMemory: return StatusNoMemory;
    case match::PrepareStatus::BadCrc: return StatusBadCrc;
    case match::PrepareStatus::BadKind: return StatusBadKind;
    case match::PrepareStatus::BadSize: return kStoreTruncated;
    default: return StatusBadCount;
  }
}

// The checks of one Template about to be stored; 0 or the status, with the message naming the id.
int16_t CheckEntry(GalleryStore& store, const StoredTemplate& entry, int16_t& quality) {
  const int idLength = static_cast<int>(entry.id.size() < 200 ? entry.id.size() : 200);
  if (entry.id.empty() || entry.id.size() > gallery::kMaxIdLength || entry.id.find('\0') != std::string_view::npos) {
    SetMessage(store, "the id '%.*s' is not usable: ids are 1 to %zu bytes without zero bytes", idLength,
               entry.id.data(), gallery::kMaxIdLength);
    return gallery::kGalleryBadId;
  }
  if (entry.templateBytes == nullptr || entry.templateSize != static_cast<size_t>(kTemplateSize)) {
    SetMessage(store, "'%.*s': the Template is %zu bytes, not %d", idLength, entry.id.data(), entry.templateSize,
               kTemplateSize);
    return kStoreWrongSize;
  }
  gallery::GalleryRecord record;
  const int16_t status = gallery::MakeGalleryRecord(entry.templateBytes, record);
  if (status != StatusOk) {
    SetMessage(store, "'%.*s': the Template is refused: %s", idLength, entry.id.data(), CheckWords(status));
    return status;
  }
  quality = gallery::GalleryRecordQuality(record);
  // The captures' FP codes get the pair matcher's own checks, so that a load never meets a bad one
  // that was stored through the library.
  if (entry.fpCodeCount < 0 || entry.fpCodeCount > match::kLargestFingerCaptures) {
    SetMessage(store, "'%.*s': %d captures, where a finger record holds at most %d", idLength, entry.id.data(),
               entry.fpCodeCount, match::kLargestFingerCaptures);
    return StatusBadCount;
  }
  for (int32_t c = 0; c < entry.fpCodeCount; ++c) {
    const match::PrepareStatus checked =
        match::CheckFPCode(entry.fpCodes[c], static_cast<int64_t>(entry.fpCodeSizes[c]));
    if (checked != match::PrepareStatus::Ok) {
      SetMessage(store, "'%.*s': the FP code of capture %d is refused: %s", idLength, entry.id.data(), c + 1,
                 FPCodeWords(checked));
      return FPCodeStatus(checked);
    }
  }
  return StatusOk;
}

}  // namespace

void InitGalleryStore(GalleryStore& store) {
  store.db = nullptr;
  store.message[0] = '\0';
}

int16_t CreateGalleryStore(GalleryStore& store, const char* path) {
  InitGalleryStore(store);
  int16_t status = MakePrivateFile(store, path);
  if (status != StatusOk) return status;
  status = Connect(store, path, SQLITE_OPEN_READWRITE);
  if (status != StatusOk) {
    std::remove(path);
    return status;
  }
  if (!Execute(store, kCreateSql)) {
    const int16_t failure = SqliteFailure(store, "cannot lay out the gallery");
    CloseGalleryStore(store);
    std::remove(path);
    return failure;
  }
  return StatusOk;
}

int16_t OpenGalleryStore(GalleryStore& store, const char* path, bool readOnly) {
  InitGalleryStore(store);
  if (!FileExists(path)) {
    SetMessage(store, "no such gallery file (make one with 'quorix gallery create')");
    return kStoreMissing;
  }
  int64_t fileBytes = 0;
  int64_t headerBytes = 0;
  if (CutShort(path, fileBytes, headerBytes)) {
    SetMessage(store, "the gallery file is cut short: %lld bytes of its %lld", static_cast<long long>(fileBytes),
               static_cast<long long>(headerBytes));
    return kStoreFailed;
  }
  int16_t status = Connect(store, path, readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  if (status != StatusOk) return status;
  int32_t application = 0;
  int32_t version = 0;
  status = ReadPragma(store, "PRAGMA application_id", application);
  if (status == StatusOk) status = ReadPragma(store, "PRAGMA user_version", version);
  if (status == StatusOk && (application != kApplicationId || version < 1 || version > kLayoutVersion)) {
    SetMessage(store, application != kApplicationId ? "not a quorix gallery file"
                                                    : "a gallery of a newer layout than this library reads");
    status = kStoreNotAGallery;
  }
  if (status != StatusOk) {
    if (status == kStoreFailed) SetMessage(store, "not a quorix gallery file (%s)", sqlite3_errmsg(store.db));
    CloseGalleryStore(store);
    return status == kStoreFailed ? kStoreNotAGallery : status;
  }
  return StatusOk;
}

void CloseGalleryStore(GalleryStore& store) {
  sqlite3_close_v2(store.db);
  store.db = nullptr;
}

int16_t PutStoredTemplates(GalleryStore& store, const StoredTemplate* entries, int64_t count, StoreProgress progress,
                           void* context) {
  Transaction transaction(store);
  if (!transaction.Begin("BEGIN IMMEDIATE")) return SqliteFailure(store, "cannot start the change");
  Statement insertTemplate;
  Statement insertCapture;
  if (!Prepare(store, insertTemplate, "INSERT INTO templates (id, finger, template, quality) VALUES (?, ?, ?, ?)") ||
      !Prepare(store, insertCapture, "INSERT INTO captures (id, position, fp_code) VALUES (?, ?, ?)")) {
    return SqliteFailure(store, "cannot prepare the change");
  }
  for (int64_t i = 0; i < count; ++i) {
    const StoredTemplate& entry = entries[i];
    int16_t quality = 0;
    const int16_t status = CheckEntry(store, entry, quality);
    if (status != StatusOk) return status;
    sqlite3_stmt* insert = insertTemplate.handle;
    sqlite3_reset(insert);
    if (!BindText(insert, 1, entry.id) || !BindText(insert, 2, entry.finger) ||
        !BindBlob(insert, 3, entry.templateBytes, entry.templateSize) ||
        sqlite3_bind_int(insert, 4, quality) != SQLITE_OK) {
      return SqliteFailure(store, "cannot store a Template");
    }
    const int result = sqlite3_step(insert);
    if (result == SQLITE_CONSTRAINT_PRIMARYKEY || result == SQLITE_CONSTRAINT_UNIQUE) {
      SetMessage(store, "'%.*s': the gallery holds a Template of this id already", static_cast<int>(entry.id.size()),
                 entry.id.data());
      return gallery::kGalleryDuplicateId;
    }
    if (result != SQLITE_DONE) return SqliteFailure(store, "cannot store a Template");
    for (int32_t c = 0; c < entry.fpCodeCount; ++c) {
      sqlite3_stmt* capture = insertCapture.handle;
      sqlite3_reset(capture);
      if (!BindText(capture, 1, entry.id) || sqlite3_bind_int(capture, 2, c) != SQLITE_OK ||
          !BindBlob(capture, 3, entry.fpCodes[c], entry.fpCodeSizes[c]) || sqlite3_step(capture) != SQLITE_DONE) {
        return SqliteFailure(store, "cannot store an FP code");
      }
    }
    if (progress != nullptr && (i + 1) % kProgressStep == 0) progress(context, i + 1);
  }
  if (!transaction.Commit()) return SqliteFailure(store, "cannot finish the change");
  return StatusOk;
}

int16_t RemoveStoredTemplate(GalleryStore& store, std::string_view id) {
  Transaction transaction(store);
  if (!transaction.Begin("BEGIN IMMEDIATE")) return SqliteFailure(store, "cannot start the change");
  Statement remove;
  if (!Prepare(store, remove, "DELETE FROM templates WHERE id = ?") || !BindText(remove.handle, 1, id) ||
      sqlite3_step(remove.handle) != SQLITE_DONE) {
    return SqliteFailure(store, "cannot remove the Template");
  }
  if (sqlite3_changes(store.db) == 0) {
    SetMessage(store, "'%.*s': no Template of this id in the gallery",
               static_cast<int>(id.size() < 200 ? id.size() : 200), id.data());
    return gallery::kGalleryUnknownId;
  }
  if (!transaction.Commit()) return SqliteFailure(store, "cannot finish the change");
  return StatusOk;
}

int16_t CountStoredTemplates(GalleryStore& store, int64_t& count) {
  Statement statement;
  if (!Prepare(store, statement, "SELECT count(*) FROM templates") || sqlite3_step(statement.handle) != SQLITE_ROW) {
    return SqliteFailure(store, "cannot count the Templates");
  }
  count = sqlite3_column_int64(statement.handle, 0);
  return StatusOk;
}

int16_t VisitStoredTemplates(GalleryStore& store, StoredEntryVisitor visitor, void* context) {
  Statement statement;
  if (!Prepare(store, statement,
               "SELECT t.id, t.finger, t.enrolled_at, t.quality, t.template, "
               "(SELECT count(*) FROM captures AS c WHERE c.id = t.id) FROM templates AS t ORDER BY t.rowid")) {
    return SqliteFailure(store, "cannot list the Templates");
  }
  int result = SQLITE_ROW;
  while ((result = sqlite3_step(statement.handle)) == SQLITE_ROW) {
    sqlite3_stmt* row = statement.handle;
    const StoredEntry entry{TextColumn(row, 0),
                            TextColumn(row, 1),
                            TextColumn(row, 2),
                            sqlite3_column_int(row, 3),
                            static_cast<const uint8_t*>(sqlite3_column_blob(row, 4)),
                            static_cast<size_t>(sqlite3_column_bytes(row, 4)),
                            sqlite3_column_int(row, 5)};
    if (!visitor(context, entry)) return StatusOk;
  }
  if (result != SQLITE_DONE) return SqliteFailure(store, "cannot list the Templates");
  return StatusOk;
}

int16_t ReadStoredTemplate(GalleryStore& store, std::string_view id, uint8_t* templateBytes) {
  Statement statement;
  if (!Prepare(store, statement, "SELECT template FROM templates WHERE id = ?") || !BindText(statement.handle, 1, id)) {
    return SqliteFailure(store, "cannot read the Template");
  }
  const int result = sqlite3_step(statement.handle);
  if (result == SQLITE_DONE) {
    SetMessage(store, "'%.*s': no Template of this id in the gallery",
               static_cast<int>(id.size() < 200 ? id.size() : 200), id.data());
    return gallery::kGalleryUnknownId;
  }
  if (result != SQLITE_ROW) return SqliteFailure(store, "cannot read the Template");
  const int size = sqlite3_column_bytes(statement.handle, 0);
  if (size != kTemplateSize) {
    SetMessage(store, "'%.*s': the stored Template is %d bytes, not %d (changed behind the library's back)",
               static_cast<int>(id.size() < 200 ? id.size() : 200), id.data(), size, kTemplateSize);
    return kStoreWrongSize;
  }
  std::memcpy(templateBytes, sqlite3_column_blob(statement.handle, 0), kTemplateSize);
  return StatusOk;
}

namespace {

// A load runs two stages at once: the calling thread steps through the rows and copies each into a
// batch, while a helper thread hands the batch before it to the gallery, whose workers check and
// decode it. Each stage then waits only for the slower of the two. A batch holds at most
// kLoadBatch rows, and no more than the file has: a small gallery is not loaded through 15 MB.
constexpr int32_t kLoadBatch = 8192;
constexpr int64_t kIdBytesPerRow = 32;  // ids are packed; a batch ends early when their bytes are used up

struct LoadBatch {
  uint8_t* templates;  // [capacity][825]
  char* idBytes;       // [capacity * kIdBytesPerRow + kMaxIdLength]
  const uint8_t** templatePointers;
  std::string_view* ids;
  int16_t* statuses;
  int32_t capacity;
  int32_t size;
  int64_t idBytesUsed;
};

void ReleaseLoadBatch(LoadBatch& batch) {
  ReleaseArray(batch.templates);
  ReleaseArray(batch.idBytes);
  ReleaseArray(batch.templatePointers);
  ReleaseArray(batch.ids);
  ReleaseArray(batch.statuses);
}

bool MakeLoadBatch(LoadBatch& batch, int32_t capacity) {
  batch = LoadBatch{};
  batch.capacity = capacity;
  batch.templates = AllocateArray<uint8_t>(int64_t{capacity} * kTemplateSize);
  batch.idBytes = AllocateArray<char>(capacity * kIdBytesPerRow + static_cast<int64_t>(gallery::kMaxIdLength));
  batch.templatePointers = AllocateArray<const uint8_t*>(capacity);
  batch.ids = AllocateArray<std::string_view>(capacity);
  batch.statuses = AllocateArray<int16_t>(capacity);
  if (batch.templates != nullptr && batch.idBytes != nullptr && batch.templatePointers != nullptr &&
      batch.ids != nullptr && batch.statuses != nullptr) {
    return true;
  }
  ReleaseLoadBatch(batch);
  return false;
}

// Copies one row into the batch; true when the batch is full afterwards.
bool TakeRow(LoadBatch& batch, std::string_view id, const void* templateBytes) {
  const int32_t at = batch.size++;
  char* idCopy = batch.idBytes + batch.idBytesUsed;
  std::memcpy(idCopy, id.data(), id.size());
  batch.idBytesUsed += static_cast<int64_t>(id.size());
  batch.ids[at] = std::string_view(idCopy, id.size());
  uint8_t* templateCopy = batch.templates + static_cast<size_t>(at) * kTemplateSize;
  std::memcpy(templateCopy, templateBytes, kTemplateSize);
  batch.templatePointers[at] = templateCopy;
  return batch.size == batch.capacity || batch.idBytesUsed > batch.capacity * kIdBytesPerRow;
}

// One batch being added to the gallery, on a helper thread when one can be had.
struct PendingAdd {
  gallery::Gallery* gallery;
  LoadBatch* batch;
  int32_t threads;
  int16_t status;
  std::thread helper;
};

void RunAdd(PendingAdd* add) {
  add->status = gallery::AddManyToGallery(*add->gallery, add->batch->ids, add->batch->templatePointers,
                                          add->batch->size, add->threads, add->batch->statuses);
}

void StartAdd(PendingAdd& add, LoadBatch& batch) {
  add.batch = &batch;
  try {
    add.helper = std::thread(RunAdd, &add);
  } catch (const std::system_error&) {
    RunAdd(&add);  // no thread to be had: the same work, without the overlap
  } catch (const std::bad_alloc&) {
    RunAdd(&add);
  }
}

const char* LoadRefusalWords(int16_t status) {
  switch (status) {
    case kStoreWrongSize: return "it is not 825 bytes";
    case gallery::kGalleryDuplicateId: return "the gallery holds this id already";
    case gallery::kGalleryBadId: return "its id is not usable";
    default: return CheckWords(status);
  }
}

}  // namespace

int16_t LoadStoreIntoGallery(GalleryStore& store, gallery::Gallery& gallery, int32_t threads, int64_t& refused) {
  refused = 0;
  LoadBatch batches[2] = {};
  // A load that cannot finish takes back what it added (the newest records, so nothing moves).
  const int32_t before = gallery.count;
  int16_t status = StatusOk;
  const auto refuse = [&](std::string_view id, int16_t why) {
    if (refused++ == 0) {
      SetMessage(store, "'%.*s': stored Template left out: %s", static_cast<int>(id.size() < 200 ? id.size() : 200),
                 id.data(), LoadRefusalWords(why));
    }
  };
  PendingAdd add{&gallery, nullptr, threads, StatusOk, std::thread()};
  // Waits for the batch being added and counts its refusals (rows are refused in the order stored).
  const auto finishAdd = [&]() {
    if (add.batch == nullptr) return;
    if (add.helper.joinable()) add.helper.join();
    LoadBatch& batch = *add.batch;
    if (add.status != StatusOk && status == StatusOk) status = add.status;
    if (add.status == StatusOk) {
      for (int32_t i = 0; i < batch.size; ++i) {
        if (batch.statuses[i] != StatusOk) refuse(batch.ids[i], batch.statuses[i]);
      }
    }
    batch.size = 0;
    batch.idBytesUsed = 0;
    add.batch = nullptr;
  };
  // Adds what batch `which` holds and waits for it (after the batch already under way).
  const auto addNow = [&](int32_t which) {
    finishAdd();
    if (status != StatusOk || batches[which].size == 0) return;
    StartAdd(add, batches[which]);
    finishAdd();
  };
  {
    // One read transaction: every row of one state, whatever writers do meanwhile.
    Transaction transaction(store);
    Statement statement;
    if (!transaction.Begin("BEGIN") ||
        !Prepare(store, statement, "SELECT id, template FROM templates ORDER BY rowid")) {
      status = SqliteFailure(store, "cannot read the Templates");
    }
    // Room for every row at once: growing a large gallery step by step would copy it each time.
    int64_t count = 0;
    if (status == StatusOk) status = CountStoredTemplates(store, count);
    if (status == StatusOk && count > gallery::kMaxGalleryCount - gallery.count) status = gallery::kGalleryFull;
    if (status == StatusOk) status = gallery::ReserveGallery(gallery, static_cast<int32_t>(gallery.count + count));
    const int32_t capacity = static_cast<int32_t>(std::clamp<int64_t>(count, 1, kLoadBatch));
    if (status == StatusOk && (!MakeLoadBatch(batches[0], capacity) || !MakeLoadBatch(batches[1], capacity))) {
      status = StatusNoMemory;
    }
    int32_t filling = 0;
    int result = SQLITE_DONE;
    while (status == StatusOk && (result = sqlite3_step(statement.handle)) == SQLITE_ROW) {
      std::string_view id = TextColumn(statement.handle, 0);
      const int size = sqlite3_column_bytes(statement.handle, 1);
      if (size != kTemplateSize || id.size() > gallery::kMaxIdLength) {
        // Everything read before this row is added first, so that refusals keep the stored order.
        addNow(filling);
        if (status != StatusOk) break;
        refuse(id, size != kTemplateSize ? kStoreWrongSize : gallery::kGalleryBadId);
        continue;
      }
      if (!TakeRow(batches[filling], id, sqlite3_column_blob(statement.handle, 1))) continue;
      finishAdd();
      if (status != StatusOk) break;
      StartAdd(add, batches[filling]);
      filling = 1 - filling;
    }
    finishAdd();
    if (status == StatusOk && result != SQLITE_DONE) status = SqliteFailure(store, "cannot read the Templates");
    addNow(filling);
  }
  ReleaseLoadBatch(batches[0]);
  ReleaseLoadBatch(batches[1]);
  if (status != StatusOk) {
    while (gallery.count > before) gallery::RemoveFromGallery(gallery, gallery::GalleryId(gallery, gallery.count - 1));
    if (status == StatusNoMemory) SetMessage(store, "out of memory while loading the gallery");
    if (status == gallery::kGalleryFull) SetMessage(store, "the gallery cannot hold that many Templates");
  }
  return status;
}

namespace {

// A load of finger records goes in batches of enrollees: the rows of a batch are copied out of
// SQLite, prepared on the workers (preparing is what costs: a fraction of a millisecond per FP
// code, against microseconds to read it), then added in the order stored.
constexpr int32_t kCaptureBatch = 512;  // enrollees

struct BatchEnrollee {
  int64_t idAt;  // into the batch's bytes
  int32_t idLength;
  int32_t firstCode;
  int32_t codeCount;  // may exceed the codes kept: past kLargestFingerCaptures they are only counted
  match::PrepareStatus status;
  match::RecordSet set;
};

struct BatchCode {
  int64_t at;  // into the batch's bytes
  int64_t size;
};

struct CaptureBatch {
  BatchEnrollee* enrollees;  // [kCaptureBatch]
  int32_t size;
  BatchCode* codes;
  int32_t codeCount;
  int32_t codeRoom;
  uint8_t* bytes;  // ids and FP codes, back to back
  int64_t used;
  int64_t room;
};

void ReleaseBatchSets(CaptureBatch& batch) {
  for (int32_t i = 0; i < batch.size; ++i) match::ReleaseRecordSet(batch.enrollees[i].set);
  batch.size = 0;
  batch.codeCount = 0;
  batch.used = 0;
}

void ReleaseCaptureBatch(CaptureBatch& batch) {
  ReleaseBatchSets(batch);
  ReleaseArray(batch.enrollees);
  ReleaseArray(batch.codes);
  ReleaseArray(batch.bytes);
  batch = CaptureBatch{};
}

// Room for `more` bytes; false when memory runs out.
bool CopyBytes(CaptureBatch& batch, const void* bytes, int64_t size, int64_t& at) {
  if (batch.room - batch.used < size) {
    int64_t room = batch.room > 0 ? batch.room : 65536;
    while (room - batch.used < size) room *= 2;
    if (!ResizeArray(batch.bytes, room)) return false;
    batch.room = room;
  }
  at = batch.used;
  if (size > 0) std::memcpy(batch.bytes + at, bytes, static_cast<size_t>(size));
  batch.used += size;
  return true;
}

bool AddBatchCode(CaptureBatch& batch, const void* bytes, int64_t size) {
  if (batch.codeCount == batch.codeRoom) {
    const int32_t room = batch.codeRoom > 0 ? batch.codeRoom * 2 : 2048;
    if (!ResizeArray(batch.codes, room)) return false;
    batch.codeRoom = room;
  }
  int64_t at = 0;
  if (!CopyBytes(batch, bytes, size, at)) return false;
  batch.codes[batch.codeCount++] = BatchCode{at, size};
  return true;
}

void PrepareEnrollees(void* context, int32_t, int64_t first, int64_t end) {
  CaptureBatch& batch = *static_cast<CaptureBatch*>(context);
  for (int64_t i = first; i < end; ++i) {
    BatchEnrollee& enrollee = batch.enrollees[i];
    if (enrollee.codeCount > match::kLargestFingerCaptures) {
      enrollee.status = match::PrepareStatus::BadCount;
      continue;
    }
    const uint8_t* codes[match::kLargestFingerCaptures];
    int64_t sizes[match::kLargestFingerCaptures];
    for (int32_t c = 0; c < enrollee.codeCount; ++c) {
      const BatchCode& code = batch.codes[enrollee.firstCode + c];
      codes[c] = batch.bytes + code.at;
      sizes[c] = code.size;
    }
    enrollee.status = match::PrepareCaptureSet(codes, sizes, enrollee.codeCount, enrollee.set);
  }
}

std::string_view EnrolleeId(const CaptureBatch& batch, const BatchEnrollee& enrollee) {
  return std::string_view(reinterpret_cast<const char*>(batch.bytes) + enrollee.idAt,
                          static_cast<size_t>(enrollee.idLength));
}

const char* CaptureRefusalWords(const BatchEnrollee& enrollee, int16_t added) {
  if (added == gallery::kGalleryDuplicateId) return "the gallery holds a print of this id already";
  if (added == gallery::kGalleryBadId) return "its id is not usable";
  if (enrollee.codeCount > match::kLargestFingerCaptures) return "more captures than a finger record holds";
  return FPCodeWords(enrollee.status);
}

}  // namespace

int16_t ReadStoredFingerRecord(GalleryStore& store, std::string_view id, uint8_t*& record, int64_t& length) {
  record = nullptr;
  length = 0;
  const int idLength = static_cast<int>(id.size() < 200 ? id.size() : 200);
  // One statement reads the enrollee and its captures from one state of the file: an enrollee
  // without captures is a single row with no capture id (a capture's id is never null, as it
  // equals the enrollee's).
  Statement captures;
  if (!Prepare(store, captures,
               "SELECT c.id, c.fp_code FROM templates AS t LEFT JOIN captures AS c ON c.id = t.id "
               "WHERE t.id = ? ORDER BY c.position") ||
      !BindText(captures.handle, 1, id)) {
    return SqliteFailure(store, "cannot read the captures");
  }
  CaptureBatch batch{};
  int16_t status = StatusOk;
  bool known = false;
  int32_t count = 0;
  int result = SQLITE_DONE;
  while ((result = sqlite3_step(captures.handle)) == SQLITE_ROW) {
    known = true;
    if (sqlite3_column_type(captures.handle, 0) == SQLITE_NULL) continue;
    if (++count > match::kLargestFingerCaptures) continue;
    const void* code = sqlite3_column_blob(captures.handle, 1);  // before its size, which the read settles
    if (!AddBatchCode(batch, code, sqlite3_column_bytes(captures.handle, 1))) {
      status = StatusNoMemory;
      break;
    }
  }
  if (status == StatusOk && result != SQLITE_DONE) status = SqliteFailure(store, "cannot read the captures");
  if (status == StatusOk && !known) {
    SetMessage(store, "'%.*s': no Template of this id in the gallery", idLength, id.data());
    status = gallery::kGalleryUnknownId;
  }
  if (status == StatusOk && count > 0) {
    const uint8_t* codes[match::kLargestFingerCaptures];
    int64_t sizes[match::kLargestFingerCaptures];
    for (int32_t c = 0; c < batch.codeCount; ++c) {
      codes[c] = batch.bytes + batch.codes[c].at;
      sizes[c] = batch.codes[c].size;
    }
    // The length refuses a count above kLargestFingerCaptures before it reads any code.
    int64_t needed = 0;
    const match::PrepareStatus sized = match::FingerRecordLength(codes, sizes, count, needed);
    if (sized != match::PrepareStatus::Ok) {
      status = FPCodeStatus(sized);
      SetMessage(
          store, "'%.*s': the stored captures are refused: %s", idLength, id.data(),
          count > match::kLargestFingerCaptures ? "more captures than a finger record holds" : FPCodeWords(sized));
    } else if ((record = AllocateArray<uint8_t>(needed)) == nullptr) {
      status = StatusNoMemory;
      SetMessage(store, "out of memory while reading the captures");
    } else {
      match::WriteFingerRecord(codes, count, needed, record);
      length = needed;
    }
  }
  ReleaseCaptureBatch(batch);
  return status;
}

int16_t LoadStoredCapturesIntoPairGallery(GalleryStore& store, gallery::PairGallery& pairs, int32_t threads,
                                          CaptureLoadCounts& counts) {
  counts = CaptureLoadCounts{};
  CaptureBatch batch{};
  batch.enrollees = AllocateArray<BatchEnrollee>(kCaptureBatch);
  if (batch.enrollees == nullptr) {
    SetMessage(store, "out of memory while loading the finger records");
    return StatusNoMemory;
  }
  const int32_t before = pairs.count;
  int16_t status = StatusOk;
  // Prepares the batch, then adds its enrollees in order; the sets not handed over are released.
  const auto addBatch = [&]() {
    gallery::RunInParallel(threads, batch.size, 1, PrepareEnrollees, &batch);
    for (int32_t i = 0; i < batch.size && status == StatusOk; ++i) {
      BatchEnrollee& enrollee = batch.enrollees[i];
      if (enrollee.status == match::PrepareStatus::NoMemory) {
        status = StatusNoMemory;
        break;
      }
      int16_t added = StatusOk;
      if (enrollee.status == match::PrepareStatus::Ok) {
        added = gallery::AddToPairGallery(pairs, EnrolleeId(batch, enrollee), enrollee.set);
        if (added == StatusNoMemory || added == gallery::kGalleryFull) {
          status = added;
          break;
        }
        if (added == StatusOk) continue;
      }
      if (counts.refused++ == 0) {
        const std::string_view id = EnrolleeId(batch, enrollee);
        SetMessage(store, "'%.*s': stored captures left out: %s", static_cast<int>(id.size() < 200 ? id.size() : 200),
                   id.data(), CaptureRefusalWords(enrollee, added));
      }
    }
    ReleaseBatchSets(batch);
  };
  {
    // One read transaction: every row of one state, whatever writers do meanwhile.
    Transaction transaction(store);
    Statement statement;
    if (!transaction.Begin("BEGIN") ||
        !Prepare(store, statement,
                 "SELECT t.rowid, t.id, c.position, c.fp_code FROM templates AS t "
                 "LEFT JOIN captures AS c ON c.id = t.id ORDER BY t.rowid, c.position")) {
      status = SqliteFailure(store, "cannot read the captures");
    }
    int64_t lastRow = 0;
    bool any = false;
    int result = SQLITE_DONE;
    while (status == StatusOk && (result = sqlite3_step(statement.handle)) == SQLITE_ROW) {
      sqlite3_stmt* row = statement.handle;
      const int64_t rowId = sqlite3_column_int64(row, 0);
      if (!any || rowId != lastRow) {
        any = true;
        lastRow = rowId;
        if (sqlite3_column_type(row, 2) == SQLITE_NULL) {
          ++counts.withoutCaptures;
          continue;
        }
        if (batch.size == kCaptureBatch) addBatch();
        if (status != StatusOk) break;
        const std::string_view id = TextColumn(row, 1);
        BatchEnrollee& enrollee = batch.enrollees[batch.size++];
        enrollee = BatchEnrollee{0,
                                 static_cast<int32_t>(id.size() < INT32_MAX ? id.size() : 0),
                                 batch.codeCount,
                                 0,
                                 match::PrepareStatus::Ok,
                                 match::RecordSet{}};
        if (!CopyBytes(batch, id.data(), enrollee.idLength, enrollee.idAt)) status = StatusNoMemory;
      }
      if (status != StatusOk) break;
      BatchEnrollee& enrollee = batch.enrollees[batch.size - 1];
      if (enrollee.codeCount < match::kLargestFingerCaptures) {
        const void* code = sqlite3_column_blob(row, 3);  // before its size, which the read settles
        if (!AddBatchCode(batch, code, sqlite3_column_bytes(row, 3))) status = StatusNoMemory;
      }
      ++enrollee.codeCount;
    }
    if (status == StatusOk && result != SQLITE_DONE) status = SqliteFailure(store, "cannot read the captures");
    if (status == StatusOk) addBatch();
  }
  ReleaseCaptureBatch(batch);
  if (status != StatusOk) {
    while (pairs.count > before) gallery::RemoveFromPairGallery(pairs, gallery::PairGalleryId(pairs, pairs.count - 1));
    if (status == StatusNoMemory) SetMessage(store, "out of memory while loading the finger records");
    if (status == gallery::kGalleryFull) SetMessage(store, "the gallery cannot hold that many prints");
  }
  return status;
}

}  // namespace quorix::store
