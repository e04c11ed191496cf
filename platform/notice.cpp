// The notice box goes to the backend, captioned with the application title.
#include "platform/notice.h"

#include "platform/backend.h"
#include "platform/graphics.h"

void ShowNotice(const std::string& text, int serious) {
  if (TBackend* backend = CurrentBackend()) backend->ShowNotice(ApplicationTitle, text, serious);
}
