#pragma once
// The texts the assistant's media editor commands answer with: the editor
// status line, seconds with two decimals, ids in upper case, and outside
// text kept on one line. Pure; main thread (they read the model).
#include <QString>
#include <QUuid>

namespace Orvanta {

class VideoEditorModel;

// "%.2f", a magnitude below 0.005 written 0.00 (never "-0.00").
QString mediaSeconds(double value);
// The 36-character hyphenated form, letters in upper case.
QString mediaIDText(const QUuid& id);
// Every line break a blank, so a quoted title or caption can never start a
// reply line of its own (the visual attachment line included).
QString oneLineText(QString text);
// "Video Editor 'Trip': 3 media clip(s), … export idle."
QString editorStatusLine(const VideoEditorModel& editor);

}  // namespace Orvanta
