#pragma once

#include <string>

#include <QAbstractListModel>
#include <QStringList>

#include <app/views/model/ConfigPanel.h>

namespace Castwell {

/// One configuration panel of the settings page as a list model for QML: the rows, their
/// conversions and the write-back rules are those of `Model::ConfigPanel`; this class adds the
/// roles and the change signals. The document passed to `Init` must outlive the panel's use of
/// it. UI thread only.
class ConfigPanel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString title READ Title CONSTANT)

 public:
  using Json = nlohmann::ordered_json;
  enum Role { LabelRole = Qt::UserRole + 1, KindRole, OptionsRole, IndexRole, TextRole, ValueRole, KeyRole };

  ConfigPanel(QString title, Model::PanelKind kind, QObject* parent = nullptr);

  QString Title() const { return m_title; }
  Model::PanelKind Kind() const { return m_panel.Kind(); }

  /// Fills the rows from `document`, which the panel edits from now on. The failure message of
  /// the first row that could not be filled, else empty.
  std::string Init(Json* document);
  /// Writes the rows into the document; the failure message where writing stopped, else empty.
  std::string Pack();

  Q_INVOKABLE void SetIndex(int row, int index);
  Q_INVOKABLE void SetText(int row, const QString& text);
  Q_INVOKABLE void SetVolume(int row, double value);
  /// A file the user picked for the default play path.
  void SetPickedPlayPath(const QString& path);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  bool Valid(int row) const { return row >= 0 && row < rowCount(); }
  void Changed(int row);

  QString m_title;
  Model::ConfigPanel m_panel;
  Json* m_document = nullptr;
};

}  // namespace Castwell
