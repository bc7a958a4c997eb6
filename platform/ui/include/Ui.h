// The headless user-interface model: forms and controls by id, notices,
// menus and commands, bars, views, frames, timers, message boxes and choosers.
#pragma once
#include "MessageBox.h"
#include "UiCommands.h"
#include "UiForm.h"
#include "UiFrame.h"
#include "UiPrompts.h"
#include "UiRichText.h"
#include "UiTimers.h"
