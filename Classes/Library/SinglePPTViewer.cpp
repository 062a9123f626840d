/*
 * Shows one presentation by embedding a PPTViewController's view, sized to this screen's bounds,
 * and passing it the file path and name set on this viewer. The shared title bar is shown with the
 * file name when the screen appears and hidden when it disappears.
 */
#include "Classes/Library/SinglePPTViewer.h"

#include "Classes/Library/PPTViewController.h"
#include "Platform/UIKit/UIImageView.h"
#include "Platform/UIKit/UINavigationController.h"

void SinglePPTViewer::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    m_previewController = std::make_shared<PPTViewController>();
    // Path and name are handed over before reloadData, so the preview loads the chosen file.
    if (m_filePath)
        m_previewController->setFilePath(*m_filePath);
    if (m_fileName)
        m_previewController->setFileName(*m_fileName);
    CGRect own = view()->bounds();
    m_previewController->view()->setFrame(CGRectMake(0, 0, own.size.width, own.size.height));
    view()->addSubview(m_previewController->view());
    m_previewController->reloadData();
    if (!bViewHasLoad())
        viewAfterFirstDidLoad();
}

void SinglePPTViewer::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    PPTViewController::showBarFor(*this, m_imgViewTitleBar, m_fileName.value_or(""));
}

void SinglePPTViewer::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    PPTViewController::hideBarFor(m_imgViewTitleBar);
}

void SinglePPTViewer::didReceiveMemoryWarning()
{
    BaseViewController::didReceiveMemoryWarning();
    // The preview controller is released on a memory warning; the next viewDidLoad makes a new
    // one.
    m_previewController.reset();
}
