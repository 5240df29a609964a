#pragma once
// Named checks of the running model, which a regression run asks for by name once its run has
// ended.  A check answers a text that says what is wrong, or an empty text when it passes.

#include <QString>
#include <QStringList>

namespace voduzavavedur {

class ModelData;

class Test {
public:
    // The names of the checks, as a caller gives them.
    static QStringList names();
    // Runs the check called name on the running model of the description model; any other
    // name checks nothing and answers an empty text.
    QString test(const QString& name, ModelData* model);

private:
    QString averageAperture(ModelData* model);
};

} // namespace voduzavavedur
