#pragma once
// How the setup's words read to assistive technology: a page's title as a
// heading, the step header's current step as selected. Mark a label before
// it is first shown: assistive technology keeps the first reading of an
// element it was told about.
//
// Owner: none; properties of the label. Thread: main.

class QLabel;

namespace Orvanta {

void markAsHeading(QLabel& label);
void markAsSelected(QLabel& label);

}  // namespace Orvanta
