// The installed backend.
#include "platform/backend.h"

#include "platform/internal.h"
#include "platform/modules.h"

namespace {

std::unique_ptr<TBackend> g_backend;

}  // namespace

void InstallBackend(std::unique_ptr<TBackend> backend) {
  // CurrentBackend() still returns the old backend while ShutdownPlatform runs; assigning first
  // would destroy it before that shutdown.
  if (g_backend) ShutdownPlatform();
  g_backend = std::move(backend);
}

TBackend* CurrentBackend() { return g_backend.get(); }

void DropBackend() { g_backend.reset(); }
