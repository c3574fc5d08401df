#pragma once
// The binding layer in one include.
#include "engine/lua/bind.h"
#include "engine/lua/class_info.h"
#include "engine/lua/exception.h"
#include "engine/lua/object_handles.h"
#include "engine/lua/reference.h"
#include "engine/lua/stack.h"
#include "engine/lua/state.h"
#include "engine/lua/translator.h"
