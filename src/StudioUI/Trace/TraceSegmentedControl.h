#pragma once
// Two or more checkable buttons that read as one segmented control: exactly one is chosen, and the
// chosen one is bold as well as pressed, since some themes hardly tell a pressed button apart.

#include <QStringList>
#include <QWidget>

#include <vector>

class QButtonGroup;
class QToolButton;

namespace orvek {

class TraceSegmentedControl : public QWidget {
    Q_OBJECT
public:
    TraceSegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int current() const { return m_current; }
    // Chooses a segment without announcing chosen.
    void setCurrent(int index);
    QToolButton* segment(int index) const { return m_segments.at(size_t(index)); }
    int count() const { return int(m_segments.size()); }

Q_SIGNALS:
    // The user chose another segment.
    void chosen(int index);

private:
    std::vector<QToolButton*> m_segments;
    QButtonGroup* m_group = nullptr;
    int m_current = 0;
};

} // namespace orvek
