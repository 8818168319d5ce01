// TBodyRelease: the release thread waits for batches, frees them and hands the freed cells
// over after each; at the end it releases what is left before it stops.
#include "driver/body_release.h"

#include "support/pool.h"

namespace {

// Releasing walks trees with a list of its own, not by recursion: the frames are small.
constexpr std::size_t ReleaseStack = std::size_t{1} << 20;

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

void TBodyRelease::ReleaseAll() {
  std::vector<TBody> bodies;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(Lock);
      Wake.wait(lock, [this] { return Ending || !Waiting.empty(); });
      if (Waiting.empty()) break;
      bodies.swap(Waiting);
    }
    for (const TBody& body : bodies) {
      if (body.Code) body.Code->ReleaseLinks();
      delete body.Locals;
    }
    bodies.clear();
    Pool::HandOverFreeCells();
  }
  Pool::HandOverFreeCells();
}
