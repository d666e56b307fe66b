#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace Castwell {

/// One configuration panel of the settings page: the player settings of one edition, as rows
/// that each edit one key of the document's "PlayerInfo" or "WindowInfo". `Init` fills every row
/// on its own; `Pack` writes the rows back in table order. A row that could not be filled, or
/// whose value lies outside what its control can show, keeps the player's value: it is written
/// only once the user changes it. The default play path goes back exactly as received unless a
/// file was picked. UI thread only.
class ConfigPanel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(QString title READ Title CONSTANT)

 public:
  using Json = nlohmann::ordered_json;

  enum class Kind { Parsed, Cycle, Boolean, Text, Volume, PlayPath };
  struct RowSpec {
    const char* Section;
    const char* Key;
    Kind Form;
    QString Label;
    QStringList Options;  // the dropdown texts, by index
  };
  enum Role { LabelRole = Qt::UserRole + 1, KindRole, OptionsRole, IndexRole, TextRole, ValueRole, KeyRole };

  /// The panels of the three single-window editions.
  static std::vector<RowSpec> OrvixRows();
  static std::vector<RowSpec> SeamraRows();
  static std::vector<RowSpec> TapwellRows();

  /// The rows of "WindowInfo" are filled only when "PlayerInfo" is there too.
  ConfigPanel(QString title, std::vector<RowSpec> rows, QObject* parent = nullptr);

  QString Title() const { return m_title; }

  /// Fills the rows from `document`, which the panel edits from now on and which must outlive
  /// its use. The failure message of the first row that could not be filled, else empty.
  std::string Init(Json* document);
  /// Writes the rows into the document; the failure message of the row where writing stopped,
  /// else empty.
  std::string Pack();
  /// The row's full play path; a picked file's is "#Path=" and the path.
  std::string PlayPath() const;

  Q_INVOKABLE void SetIndex(int row, int index);
  Q_INVOKABLE void SetText(int row, const QString& text);
  Q_INVOKABLE void SetVolume(int row, double value);
  /// A file the user picked for the default play path.
  void SetPickedPlayPath(const QString& path);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 private:
  struct RowState {
    int Index = 0;
    QString Text;  // text rows; the play path's full value
    double Volume = 0;
    bool Changed = false;
    bool Kept = false;  // not filled, or outside the control's range: the player's value stays
  };

  std::string FillRow(size_t row, const Json& section);
  void WriteRow(size_t row, Json& section) const;
  void Touch(int row);

  QString m_title;
  std::vector<RowSpec> m_specs;
  std::vector<RowState> m_states;
  Json* m_document = nullptr;
};

}  // namespace Castwell
