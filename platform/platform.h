// Everything the game is written against, in one include.
#pragma once

#include "platform/audio.h"
#include "platform/collide.h"
#include "platform/graphics.h"
#include "platform/image.h"
#include "platform/input.h"
#include "platform/list.h"
#include "platform/notice.h"
#include "platform/runtime.h"
#include "platform/stream.h"
#include "platform/system.h"
