# Precompiled headers: the Qt and standard headers nearly every file includes, parsed once a
# target instead of once a file.
set(HAVREL_PCH_LOGIC
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QSettings>
  <QSqlDatabase> <QSqlError> <QSqlQuery> <QString> <QStringList> <QTextStream> <QVariant>
  <algorithm> <functional> <memory> <optional> <vector>)
set(HAVREL_PCH_WIDGETS
  <QAction> <QCheckBox> <QComboBox> <QDialog> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel>
  <QLineEdit> <QListWidget> <QMdiSubWindow> <QPainter> <QPushButton> <QVBoxLayout> <QWidget>)
set(HAVREL_PCH_TESTS <gtest/gtest.h>)

# havrel_precompile(target [WIDGETS] [TESTS]): the logic set, and the window and test sets
# where the target uses them.
function(havrel_precompile target)
  cmake_parse_arguments(PCH "WIDGETS;TESTS" "" "" ${ARGN})
  set(headers ${HAVREL_PCH_LOGIC})
  if(PCH_WIDGETS)
    list(APPEND headers ${HAVREL_PCH_WIDGETS})
  endif()
  if(PCH_TESTS)
    list(APPEND headers ${HAVREL_PCH_TESTS})
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()
