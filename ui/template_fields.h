#pragma once
// The UI's components read their template fields with the engine's readers.
#include "engine/assets/template_fields.h"

namespace UI {
namespace TemplateFields = engine::TemplateFields;
}  // namespace UI
