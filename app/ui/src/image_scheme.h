// Serves the pictures of the report on screen to the browser engine under the
// "tarvex-image:" scheme (reportimages/image_url.h). Each request is answered when the
// report's image session has drawn its picture; until then the page shows the picture's empty
// frame, and the rest of the page is already there.
#pragma once

#include <memory>

#include <QWebEngineUrlSchemeHandler>

#include "reportimages/image_url.h"

class QWebEngineProfile;

namespace tarvex::ui {

class ImageSession;

class ImageSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
public:
    // The handler installed on profile, created and installed on first use.
    static ImageSchemeHandler* forProfile(QWebEngineProfile* profile);
    ~ImageSchemeHandler() override;

    // The session whose pictures are served from now on (null: none; requests fail). The
    // previous session is dropped; its requests still waiting are never answered.
    void setSession(std::shared_ptr<ImageSession> session);
    [[nodiscard]] const std::shared_ptr<ImageSession>& session() const { return m_session; }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    explicit ImageSchemeHandler(QObject* parent) : QWebEngineUrlSchemeHandler(parent) {}

    std::shared_ptr<ImageSession> m_session;
    quint64 m_generation = 0;  // of m_session: answers for an older one are dropped
};

}  // namespace tarvex::ui
