#pragma once
// Buffered byte-record streams for the file readers and writers that move
// many small records: `Treadstream` serves reads from an aligned block
// buffer, `TwriteStream` collects writes in a large buffer, and `TPtrStream`
// reads a memory block that someone else owns (database blobs).
//
// Positions and sizes are 64-bit byte counts, so files beyond 4 GiB are
// addressed. Failures never throw: they return false, 0 or -1 and leave the
// cause in the object's error text (`err()`), which also reaches `os`.
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/r_object.h"

namespace korvane {

// ---------------------------------------------------------------------------
// A buffered reader of one file. Block k of the buffer holds the file's bytes
// from k x bufsize on; small reads are copied from the block, reads that run
// past the block's end go straight to the file.
class Treadstream : public TzqObject {
public:
  static constexpr uint32_t defaultBufSize = 1000000;

  // Opens `filename` read-only. A file that cannot be opened leaves the
  // stream closed (`opened()` false, size 0, every read delivering 0 bytes)
  // with the cause in `err()`. Nothing is read yet.
  explicit Treadstream(const std::string& filename);
  ~Treadstream() override;

  bool opened() const { return ffd >= 0; }

  // Copies `size` bytes from the read position into `v` and advances the
  // position by `size`, also past the end of the file. Returns the number of
  // bytes delivered (fewer only at the end of the file or on a read error;
  // 0 while resting).
  uint32_t read(void* v, uint32_t size);
  // Reads `size` bytes at `position` straight from the file, leaving the read
  // position and the buffer alone; returns the number of bytes read.
  uint32_t directread(uint64_t position, void* v, uint32_t size);
  // Moves the read position; loads the new position's block when it differs
  // from the one held or when the position is the first byte of a block.
  void setPos(uint64_t value);
  // Replaces the buffer by one of `value` bytes (at least 1); the bytes of the
  // old buffer are never used again.
  void setBufSize(uint32_t value);
  // true: closes the file and keeps its name; false: opens it again as the
  // constructor does and moves to position 0. False when reopening failed.
  bool setrest(bool value);

  uint64_t position() const { return fposition; }
  int64_t size() const { return fsize; }
  uint32_t bufsize() const { return fBufSize; }
  bool resting() const { return fresting; }
  const std::string& filename() const { return fname; }

  uint32_t bufPosition = 0; // offset of the read position inside the held block
  uint32_t lastSize = 0;    // bytes the last block load delivered; 0 when none is held

private:
  bool openFile();
  void loadBlock(uint64_t block);
  std::string fname;              // the file's name
  int ffd = -1;                   // the open file; -1 while resting or unopened
  std::unique_ptr<uint8_t[]> buf; // the buffered block, fBufSize bytes
  bool fresting = false;          // true while the file is released
  uint32_t fBufSize = 1;          // block size in bytes, never 0
  uint64_t fposition = 0;         // the read position in the file
  int64_t fsize = 0;              // the file's size when opened
  int64_t fblock = -1;            // index of the block held; -1 when none
};

// ---------------------------------------------------------------------------
// A buffered writer: bytes pile up in a 10,000,000-byte buffer and reach the
// file on each full buffer, on setPos, commit, close and freeing.
class TwriteStream : public TzqObject {
public:
  static constexpr uint32_t defaultBufSize = 10000000;

  // Creates `filename` (an existing file is emptied). A file that cannot be
  // created leaves the stream failed: `opened()` false, the cause in `err()`,
  // and every write returns false.
  explicit TwriteStream(const std::string& filename);
  // Commits and closes; a failure there is logged. Call close() first to see it.
  ~TwriteStream() override;

  bool opened() const { return ffd >= 0; }
  // False once any write to the file has failed (the cause in `err()`).
  bool ok() const { return ffd >= 0 && !ffailed; }

  // Appends `size` bytes. False when the stream failed, now or before.
  bool write(const void* buffer, uint32_t size);
  // Writes the waiting bytes at the file position and empties the buffer.
  bool commit();
  // The position at which the next byte lands: file position + waiting bytes.
  int64_t getPos() const { return ffilepos + cnt; }
  // Commits, then moves to the absolute byte `value`; later writes overwrite
  // from there.
  bool setPos(int64_t value);
  // Commits and closes the file; true when every byte reached it. Later
  // writes fail.
  bool close();

  int64_t position() const { return getPos(); }
  uint32_t waiting() const { return cnt; }

  uint32_t bufsize = defaultBufSize; // size of the write buffer in bytes
  uint32_t cnt = 0;                  // bytes waiting in the buffer

private:
  bool fail(const std::string& what);
  std::string fname;
  int ffd = -1;                  // the file being written; -1 when none
  std::unique_ptr<uint8_t[]> pt; // the write buffer
  int64_t ffilepos = 0;          // the file position
  bool ffailed = false;          // a write failed; the rest are refused
};

// ---------------------------------------------------------------------------
// A read-only stream over an outside memory block; it neither allocates nor
// frees the block, which must outlive its use.
class TPtrStream {
public:
  // Makes the stream's memory the `size` bytes at `ptr` (no copy); position 0.
  void SetPointer(const void* ptr, int64_t size);
  // Moves to byte `offset` and reads exactly `count` bytes into `buffer`.
  // False, with nothing read and the position unchanged, when fewer bytes
  // are there or `offset` lies outside the block.
  bool read(void* buffer, int64_t count, int64_t offset);
  // Reads up to `count` bytes at the position and advances; the bytes read.
  int64_t Read(void* buffer, int64_t count);
  // Moves to `offset` (clamped to 0..Size); the new position.
  int64_t Seek(int64_t offset);

  const void* Memory() const { return fptr; }
  int64_t Size() const { return fsize; }
  int64_t Position() const { return fpos; }

private:
  const uint8_t* fptr = nullptr;
  int64_t fsize = 0;
  int64_t fpos = 0;
};

} // namespace korvane
