// Toolbar and window icons: the desktop theme's when it has them, else simple drawn ones.
#pragma once

#include <QIcon>

namespace tarvex::ui {

enum class IconKind { Open, Copy, Print, About, Application };

// The theme icon for kind, or the drawn fallback when the theme has none.
[[nodiscard]] QIcon commandIcon(IconKind kind);
// The drawn icon alone (what a system without an icon theme shows).
[[nodiscard]] QIcon drawnIcon(IconKind kind);

}  // namespace tarvex::ui
