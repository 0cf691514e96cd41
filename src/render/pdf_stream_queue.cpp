// The PDF's streams compressed on worker threads while the pages after
// them are drawn (compression is most of a PDF's cost); handed back in the
// order they came, so that the file does not depend on the threads.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "render/pdf_writer.h"

namespace {

// Pages in the queue per worker: enough to keep the workers busy while a
// page is drawn, few enough that memory holds a handful of pages.
constexpr size_t kQueuedPerThread = 3;

}  // namespace

namespace {

// One compressor a thread, reset for each stream: making one costs more
// than a small page takes to compress.
struct Deflater {
  z_stream z = {};
  bool ready = false;
  Deflater() {
    // Level 4: a tenth smaller than the fastest level for a listing's
    // pages, at a quarter more time, which the workers take off the drawing.
    ready = deflateInit2(&z, 4, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready) deflateEnd(&z);
  }
};

}  // namespace

bool deflateForPdf(const std::string& data, std::string* packed) {
  thread_local Deflater deflater;
  z_stream& z = deflater.z;
  if (!deflater.ready || deflateReset(&z) != Z_OK || data.size() > UINT32_MAX) return false;
  packed->resize(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed->data());
  z.avail_out = static_cast<uInt>(packed->size());
  bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  packed->resize(done ? z.total_out : 0);
  return done;
}

int pdfCompressionThreads() {
  // Two workers even on two cores: compressing takes longer than drawing,
  // so the drawing thread leaves the second core to them much of the time.
  return sysconf(_SC_NPROCESSORS_ONLN) >= 2 ? 2 : 0;
}

struct PdfStreamQueue::Shared {
  std::mutex lock;
  std::condition_variable work;  // an object to compress, or the end
  std::condition_variable done;  // an object compressed
  std::deque<Entry> entries;     // oldest first
  bool stopping = false;
  std::vector<pthread_t> threads;
};

PdfStreamQueue::PdfStreamQueue(PdfCompressor compress, int workers)
    : compress_(compress), shared_(std::make_unique<Shared>()) {
  // The workers take no signals: the program's stop handlers run on the
  // thread that draws, as they would without the workers.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  for (int i = 0; i < workers; ++i) {
    pthread_t thread;
    if (pthread_create(&thread, nullptr, work, this) != 0) break;  // fewer workers do
    shared_->threads.push_back(thread);
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  threads_ = static_cast<int>(shared_->threads.size());
}

PdfStreamQueue::~PdfStreamQueue() { stop(); }

void PdfStreamQueue::stop() {
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->stopping = true;
  }
  shared_->work.notify_all();
  for (pthread_t thread : shared_->threads) pthread_join(thread, nullptr);
  shared_->threads.clear();
  threads_ = 0;
}

void* PdfStreamQueue::work(void* queue) {
  PdfStreamQueue& self = *static_cast<PdfStreamQueue*>(queue);
  Shared& shared = *self.shared_;
  std::unique_lock<std::mutex> guard(shared.lock);
  for (;;) {
    Entry* next = nullptr;
    for (Entry& entry : shared.entries) {
      if (!entry.started) {
        next = &entry;
        break;
      }
    }
    if (next == nullptr) {
      if (shared.stopping) return nullptr;
      shared.work.wait(guard);
      continue;
    }
    // A deque keeps its elements in place while others come and go; the
    // writer never takes an entry that is not done.
    next->started = true;
    guard.unlock();
    next->object.ok = self.compress_(next->object.data, &next->object.packed);
    guard.lock();
    next->done = true;
    shared.done.notify_all();
  }
}

void PdfStreamQueue::push(Object object) {
  Entry entry;
  entry.object = std::move(object);
  if (threads_ == 0) {
    entry.object.ok = compress_(entry.object.data, &entry.object.packed);
    entry.started = entry.done = true;
  }
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->entries.push_back(std::move(entry));
  }
  shared_->work.notify_one();
}

bool PdfStreamQueue::full() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  return shared_->entries.size() >= kQueuedPerThread * static_cast<size_t>(threads_ + 1);
}

bool PdfStreamQueue::pop(Object* object, bool wait) {
  std::unique_lock<std::mutex> guard(shared_->lock);
  for (;;) {
    if (shared_->entries.empty()) return false;
    if (shared_->entries.front().done) break;
    if (!wait) return false;
    shared_->done.wait(guard);
  }
  *object = std::move(shared_->entries.front().object);
  shared_->entries.pop_front();
  return true;
}
