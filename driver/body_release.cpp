// TBodyRelease: the release thread waits for batches, frees them and hands the freed cells
// over after each; at the end it releases what is left before it stops, or leaves it when
// the process ends next.
#include "driver/body_release.h"

#include "support/pool.h"

namespace {

// Releasing walks trees with a list of its own, not by recursion: the frames are small.
constexpr std::size_t ReleaseStack = std::size_t{1} << 20;

// Bodies left unreleased at the end of a process, kept reachable so that a leak checker does
// not count them as lost.
struct TLeftBodies {
  std::mutex Lock;
  std::vector<std::pair<TSyntaxTree*, TDefinition*>> Bodies;
};

TLeftBodies& LeftBodies() {
  static auto* left = new TLeftBodies();
  return *left;
}

}  // namespace

std::unique_ptr<TBodyRelease> TBodyRelease::Start() {
  std::unique_ptr<TBodyRelease> release(new TBodyRelease());
  release->Thread = StartThread(Run, release.get(), ReleaseStack);
  if (release->Thread == nullptr) return nullptr;
  return release;
}

// The generator's thread has ended by now, so its partial batch can be taken from here.
TBodyRelease::~TBodyRelease() {
  Flush();
  {
    std::lock_guard<std::mutex> guard(Lock);
    Ending = true;
  }
  Wake.notify_one();
  JoinThread(Thread);
  Leave(Waiting.begin(), Waiting.end());
}

void TBodyRelease::LeaveRestAtEnd() {
  Leaving.store(true, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> guard(Lock);
    Ending = true;
  }
  Wake.notify_one();
}

void TBodyRelease::Leave(std::vector<TBody>::const_iterator from,
                         std::vector<TBody>::const_iterator to) {
  if (from == to) return;
  TLeftBodies& left = LeftBodies();
  std::lock_guard<std::mutex> guard(left.Lock);
  for (; from != to; ++from) left.Bodies.emplace_back(from->Code, from->Locals);
}

void TBodyRelease::Add(TSyntaxTree* code, TDefinition* locals) {
  Filling.push_back(TBody{code, locals});
  if (Filling.size() >= BatchSize) Flush();
}

void TBodyRelease::Flush() {
  if (Filling.empty()) return;
  bool wake = false;
  {
    std::lock_guard<std::mutex> guard(Lock);
    wake = Waiting.empty();
    Waiting.insert(Waiting.end(), Filling.begin(), Filling.end());
  }
  Filling.clear();
  if (wake) Wake.notify_one();
}

void TBodyRelease::Run(void* self) { static_cast<TBodyRelease*>(self)->ReleaseAll(); }

// Everything waiting is taken at once and released a batch at a time, with the freed cells
// handed over after each batch, so that an order to leave the rest is seen soon and the
// thread's last hand-over stays small.
void TBodyRelease::ReleaseAll() {
  std::vector<TBody> bodies;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(Lock);
      Wake.wait(lock, [this] { return Ending || !Waiting.empty(); });
      if (Waiting.empty() || Leaving.load(std::memory_order_relaxed)) break;
      bodies.swap(Waiting);
    }
    for (auto batch = bodies.cbegin(); batch != bodies.cend();) {
      if (Leaving.load(std::memory_order_relaxed)) {
        Leave(batch, bodies.cend());
        break;
      }
      auto end = bodies.cend() - batch > static_cast<std::ptrdiff_t>(BatchSize) ? batch + BatchSize
                                                                                  : bodies.cend();
      for (; batch != end; ++batch) {
        if (batch->Code) batch->Code->ReleaseLinks();
        delete batch->Locals;
      }
      Pool::HandOverFreeCells();
    }
    bodies.clear();
  }
}
