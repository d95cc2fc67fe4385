// The input check (input_waiting, input_wait) is part of the platform layer.
#pragma once

#include "platform.h"
