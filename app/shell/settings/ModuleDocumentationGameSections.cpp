// The documents of the games: the arena, the downhill buggy race and the
// lunar lander.
#include "app/shell/settings/ModuleDocumentationSections.h"

namespace Orvanta {

// Returns seven sections, built anew on each call, in the order they are to be read. Each takes a
// heading, a paragraph and a braced list of bullets. Neighbouring literals without a comma form
// one string, as in the last bullet here; a comma there would split it in two, and a lost comma
// between bullets would merge them. The figures are prose and follow no constant of the game. They
// do hang together: 60 Hz means two steps of 1/120 second a tick, 30 Hz four, and 2 MiB a second
// over 240 frames leaves about 8.5 KiB a frame.
QList<ModuleDocumentationSection> divaderaArenaDocumentationSections() {
  return {
      documentationSection(
          "Battle",
          "Fighters battle on a 3D stage while moving on a 2D plane. Damage makes a fighter fly farther; everyone "
          "starts with three stocks, and crossing the glowing side boundaries or falling into the abyss costs one. The "
          "last fighter standing wins; at three minutes, stocks and then the lowest damage decide.",
          {"Three stages are offered: shrine, grove and foundry.",
           "A match starts with a “GET READY” countdown of three.",
           "Equal stocks and damage at the end give a draw."}),
      documentationSection(
          "Controls",
          "Player one moves with A and D, jumps with Space, aims with W, A, S and D, strikes with J, uses specials "
          "with K, shields with L and rolls with R. The local second player uses the arrows with slash, N, M, comma "
          "and period; P pauses.",
          {"Releasing Space early gives a short hop, and a brief jump buffer and edge grace help timed inputs.",
           "W + K is the rising recovery, once per airtime; S + Space drops through upper platforms.",
           "Online guests use the player-one controls."}),
      documentationSection(
          "Multiplayer and privacy",
          "Matches are played against computer fighters, by two players at one keyboard, or as an online duel through "
          "the game relay of the Rorir Evizar invite service: the host asks the relay for a room over HTTPS and shares "
          "the invitation link, and both sides exchange JSON frames over a WebSocket. The host runs the match; the "
          "guest sends its controls and draws the host’s states.",
          {"Tokens and invitation links never reach the log or the status text.",
           "Only the room member pinned as the peer is heard, and every message is decoded strictly and checked.",
           "No account, name or profile is exchanged beyond the game’s own messages."}),
      documentationSection(
          "Efficiency",
          "The match advances in fixed steps of 1/120 second from the view’s frame clock, driven by a 60 Hz timer, or "
          "30 Hz under thermal pressure or reduced motion. The scene is drawn offscreen on a frame thread of its own "
          "at a reduced internal size, and a slow frame is skipped, never waited for.",
          {"Only the surface that owns the match ticks it.",
           "Leaving the screen, the screens’ sleep or a thermal change pauses the match.",
           "The engine has no clock or random source, so the same inputs give the same match."}),
      documentationSection(
          "Fighters and attacks",
          "Four heroes, fox, moth, robot and golem, each have thirteen moves and share the hammer swing, given as "
          "fixed rows of timing, body hit, action and movement. J has separate ground and aerial attacks, aimed "
          "neutral, side, up or down, and K performs directional specials.",
          {"Down air spikes an opponent downward.",
           "Moves opens the chosen fighter’s complete moveset.",
           "At most 12 projectiles and 32 effects are live at once."}),
      documentationSection(
          "Defence and collectibles",
          "Holding L raises a shield that drains while held and recovers while down; a shield that runs out breaks and "
          "leaves the fighter stunned for 1.2 seconds. Rolling with R dodges along the stage.",
          {"Gold stars give one projectile.",
           "Violet crystals give one heavy hammer swing.",
           "Pink crystals heal 30 % of damage."}),
      documentationSection(
          "Presentation and connection limits",
          "The card shows a still preview and the ways to play; expanded or in Rado Redozuz, the workspace shows the "
          "header, the arena and the lobby rows for stage, mode, computers and fighters. An online guest draws the "
          "host’s match 0.1 seconds behind the newest state, blended between received states.",
          {"Against computers, one to three computer fighters join; in a local match, up to two.",
           "Relay frames are limited to 128 KiB, 240 a second and 2 MiB a second.",
           "After 3 seconds without the peer’s messages, the match stops with “Connection delayed.” and waits to be "
           "readied again."}),
  };
}

// Sections run from what a driver does first, the garage, to how the view is paused. Control
// names, the settings key radaRozev.profile and labels such as “Stock” are copied here as text, so
// renaming one elsewhere leaves this wording as it was. The step size and frame rate belong
// together: at 30 Hz each tick has to cover four steps of 1/120 second, and changing either figure
// changes that ratio. Long paragraphs are cut into pieces that end in a space, because the
// compiler joins them with nothing between; dropping that space would run two words together.
QList<ModuleDocumentationSection> radaRozevDocumentationSections() {
  return {
      documentationSection(
          "Garage and controls",
          "“Open garage & race” opens the garage of each local driver: the chassis, whose body is shaped by dragging "
          "its top view and whose running gear has twelve sliders, the assembly bay and the parts locker. Every "
          "control writes straight into the session; “Restore default setup” brings the stock buggy back, and “Save & "
          "return to grid” closes the garage.",
          {"W and S drive and reverse, A and D steer, B boosts, Space acts, H works the lights and J the horn.",
           "A second local driver uses the arrow keys and F7 to boost.",
           "After a change of the axles, wheel radius or wheelbase, the wheelbase is fitted again."}),
      documentationSection(
          "Racing and physics",
          "Each race runs downhill on one of five stages, desert, canyon, forest, alpine or savanna, with terrain, "
          "obstacles and salvage crates along the course. The engine advances in fixed steps of 1/120 second with "
          "suspension, tyre, aerodynamic and gravity forces, and reads no clock and draws no random number, so two "
          "engines fed the same inputs stay identical.",
          {"Collisions use oriented boxes and separating-axis tests, and each contact sounds once per touch.",
           "Computer drivers choose among nine lanes, slow for bends, drops, rocks and trees, and back out when stuck.",
           "Falls, recoveries and salvage pickups are events the sounds and heads-up display follow."}),
      documentationSection(
          "Lobby and invitations",
          "A race is against computer racers, between two players at one keyboard, or with friends through the game "
          "relay: the host invites, a friend pastes the link and accepts, and up to six players race in one room. The "
          "host runs the engine; guests send their controls and draw the host’s frames.",
          {"Computer racers are added up to six racers in all.",
           "“Leave race” leaves the relay room.",
           "Relay failures show in the relay’s status line."}),
      documentationSection(
          "Profile and privacy",
          "The driver profile is a username and an optional thumbnail of at most 6,144 bytes, stored under "
          "radaRozev.profile with the setups, parts, stage and view choices. As the invitation says, the username, "
          "thumbnail, vehicle setup and race state are shared with invited players.",
          {"Nothing else of the computer or the user is sent.",
           "Every record a peer sends is decoded and checked before use; one that fails changes nothing.",
           "Unreadable saved settings are kept aside and the notice says so."}),
      documentationSection(
          "Assembly and boost",
          "The assembly bay places hardware modules on the chassis: engines, a booster, wings, a splitter, a fin and "
          "active aerodynamic parts, each on a mount picked and dragged on the plan or seen in a 3D preview. A booster "
          "adds thrust while B is held, and the racer card shows its state.",
          {"Each mount has placement sliders and can be removed.",
           "The 3D preview draws only when the setup, the profile, the camera or its size changes.",
           "Placement changes the buggy’s balance and aerodynamics in the race."}),
      documentationSection(
          "Vehicle parts and compatibility",
          "Collected parts fill five slots, engine, suspension, tyres, paint and trim, with a rarity and an effect; "
          "the locker keeps up to 60 parts, newest first, to install or discard. Tyres come as all terrain, sand, "
          "trail or studded, and the drive layout is front, rear or four-wheel.",
          {"An empty slot reads “Stock”.",
           "Every install or discard goes through the session, which refuses what is not allowed.",
           "Setups from peers must pass the same validity rules as the player’s own."}),
      documentationSection(
          "Efficiency and pausing",
          "The race view draws on a frame thread of its own at a reduced internal size and drives the race at 30 Hz "
          "while it runs and may play; a slow frame is skipped, never waited for. The race pauses when its window "
          "stops being key or exposed, when the screens sleep, the session is switched out or the thermal state "
          "changes.",
          {"Idle, the view draws nothing.",
           "Only the view that owns the session ticks it.",
           "Leaving the screen stops the race."}),
  };
}

// Ten sections, with the limits of a landing given once, under “Contact and touchdown”; its first
// bullet says that the display shows the same limits, so the figures must match the ones the game
// applies. The two tilt figures leave a gap: at 20° a craft is past the 12° allowed for a landing
// but short of the 40° at which it tips over. The step of 1/120 second also gives the other times
// their scale: a frame at 60 Hz takes two steps, the shortest assistant pulse of 0.05 seconds six,
// and the longest of 2 seconds 240.
QList<ModuleDocumentationSection> moonLanderDocumentationSections() {
  return {
      documentationSection(
          "Starting and presentation",
          "The card shows the scene, the heads-up readouts or the instructions with “Start landing”, the fuel row, a "
          "control pad and the attempt’s and camera’s rows, with a vehicle switch for the lunar module, the booster "
          "and the ship and a terrain menu in its header. In Rado Redozuz the flight shows through a clear surface "
          "over the wallpaper’s own terrain.",
          {"The attempt flies onto the animated wallpaper’s fractal terrain for its seed and smoothness.",
           "The world can be the Moon, Earth or Mars.",
           "A new attempt takes the keys."}),
      documentationSection(
          "Flight controls",
          "Space fires the main engine, the arrow keys tilt the craft and P pauses, once the card has the keys; a "
          "click on the scene or its key hint gives them. The on-card control pad does the same by pointer.",
          {"Dragging the scene turns the camera, and a pinch or Ctrl and the wheel zooms.",
           "Tilt commands are taken in the control frame of the current view.",
           "Control-direction markers show while the view is turned."}),
      documentationSection(
          "Dynamics and fuel",
          "The flight is a rigid body advanced in fixed steps of 1/120 second: attitude, thrust, the world’s gravity "
          "and, on Earth and Mars, air drag. The main engine burns fuel only while it fires, and with the tank empty "
          "it gives no thrust.",
          {"The live game, the autopilot’s planner and the ship model run the same step.",
           "The step has no clock, no randomness and no allocation.",
           "The Moon has no air, so no drag applies there."}),
      documentationSection(
          "Contact and touchdown",
          "The legs meet the terrain through a collision grid sampled once from the wallpaper’s terrain. A landing "
          "counts when the descent is at most 3.25 m/s, the drift at most 1.95 m/s and the tilt at most 12°; a craft "
          "tilted past 40° tips over.",
          {"The heads-up display shows these very limits.",
           "The booster lands on a flattened pad with its catch tower.",
           "Contact is checked at every step, not only at the frame."}),
      documentationSection(
          "Geometry and rendering",
          "The scene is drawn with QPainter in one tint, the world’s drawing hue: the terrain’s wireframe, the "
          "vehicle’s faces shaded by depth under an orthographic projection, its jets and flame, the plume’s ground "
          "glow and the dust it blows. Each vehicle’s polygon model is built once and shared read-only.",
          {"The terrain is kept as a picture while the camera holds still.",
           "A frame repaints only where the moving shapes were and are.",
           "The dust is a fixed ring of 32 particles."}),
      documentationSection(
          "Scheduling and resource limits",
          "The frame loop runs at 60 Hz only while an attempt flies on a surface someone sees, and an unseen or still "
          "scene costs no frames. The four sounds, engine rumble, thruster hiss, a leg snapping and the break-up, are "
          "made in code, and their stream pauses when all are silent.",
          {"P pauses and resumes the attempt.",
           "Without a sound server, sound latches off and the game plays silently.",
           "The attempt is advanced once a frame in whole fixed steps."}),
      documentationSection(
          "Camera and landing celebration",
          "After a landing the orbiting camera makes one fixed move around the landed craft, closing in, turning and "
          "gliding back, and returns to the default view from 6 seconds on. With Reduce Motion on, the camera stays "
          "where it was.",
          {"The target sits at half the width and 53 % of the height.",
           "Reset View returns the camera to its default.",
           "The celebration does not change the attempt’s result."}),
      documentationSection(
          "Damage and bounded debris",
          "A hard impact throws every part of the craft away; a softer one snaps the first leg that touched and "
          "topples the rest as one body, with a few sparks either way. The debris then runs its own small rigid-body "
          "step against the terrain until every piece rests or falls into the void.",
          {"The debris comes from the vehicle’s own model, part by part.",
           "A crash plays the break-up or leg-snap sound once.",
           "Retry starts a fresh attempt."}),
      documentationSection(
          "AI Chat flight controls",
          "AI Chat can read the lander’s state and fly it through module control: choose the vehicle and world, start "
          "an attempt paused for planning, pulse the engine and thrusters for 0.05 to 2 seconds within a cone of at "
          "most 15°, survey the collision grid and candidate sites, and autoland. The autopilot ranks sites over a 7 m "
          "by 5 m footprint and turns the flight into its three controls once per step.",
          {"Autoland can aim at a chosen point for lunar surface landings.",
           "A booster catch counts as complete only when the outcome is landed.",
           "Switching the vehicle replaces an active attempt; the assistant never does so silently."}),
      documentationSection(
          "Scope, storage and limitations",
          "The lander is a desktop game with arcade-level physics: there is no orbital flight, no fuel planning beyond "
          "the tank, and no failure of individual systems. Nothing of an attempt leaves the computer.",
          {"New terrain makes a new ground and keeps the craft, fuel and controls.",
           "Vehicles are stylized wireframes, not engineering models.",
           "The terrain follows the wallpaper’s configuration."}),
  };
}

}  // namespace Orvanta
