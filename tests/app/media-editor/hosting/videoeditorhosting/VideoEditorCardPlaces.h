#pragma once
// Where the desktop tests click on the media editor's card: its own Rado
// Redozuz button, after the expand button in its title row, as an x from
// the column's left edge at the Standard text size.
namespace OrvantaTest {

inline constexpr int videoEditorCardFullDesktopButtonX = 230;

}  // namespace OrvantaTest
