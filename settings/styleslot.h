#pragma once

// The seven type styles. A style slot indexes the engine's font slots and
// names the settings' font entry that configures the style (Key::PICA is the
// slot PICA), so that both layers count the styles the same way.

namespace Slot {
enum StyleSlot : int { PICA, ELITE, CONDENS, NARROW, WIDE, HIGH, BIG };
} // namespace Slot
inline constexpr int kSlotCount = Slot::BIG + 1;
