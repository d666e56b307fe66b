#include <corvane/core/results/CorvaneStatus.h>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/utility/DescriptionAttribute.h>

namespace Corvane {

void Describe(TypeBuilder<CorvaneStatus>& type) {
  using S = CorvaneStatus;
  using D = DescriptionAttribute;
  type.Name("CorvaneStatus").Namespace("Corvane.Resources");
  type.Enumerator("UnknownError", S::UnknownError, D("未知错误"))
      .Enumerator("Success", S::Success, D("操作成功"))
      .Enumerator("Overtime", S::Overtime, D("操作超时"))
      .Enumerator("Canceled", S::Canceled, D("用户主动取消操作。"))
      .Enumerator("ArgumentNull", S::ArgumentNull, D("参数‘{0}’为空。"))
      .Enumerator("Exception", S::Exception, D("发生异常，信息：{0}。"))
      .Enumerator("RoutingNotAllowed", S::RoutingNotAllowed, D("不允许路由该包，信息：{0}。"))
      .Enumerator("RpcMethodNotFind", S::RpcMethodNotFind, D("未找到该公共方法，或该方法未标记为Rpc"))
      .Enumerator("RpcMethodDisable", S::RpcMethodDisable, D("方法已被禁用"))
      .Enumerator("RpcInvokeException", S::RpcInvokeException, D("函数执行异常，详细信息：{0}"))
      .Enumerator("GetEventArgsFail", S::GetEventArgsFail, D("事件操作器异常。"))
      .Enumerator("SetChannelFail", S::SetChannelFail, D("通道设置失败。"))
      .Enumerator("ChannelExisted", S::ChannelExisted, D("ID为{0}的通道已存在。"))
      .Enumerator("RemoteRefuse", S::RemoteRefuse, D("远程终端拒绝该操作，反馈信息：{0}。"))
      .Enumerator("CreateWriteStreamFail", S::CreateWriteStreamFail, D("从‘{0}’创建写入流失败，信息：{1}。"))
      .Enumerator("StreamNotFind", S::StreamNotFind, D("没有找到路径‘{0}’对应的流文件。"))
      .Enumerator("ClientNotFind", S::ClientNotFind, D("没有找到ID为{0}的客户端。"))
      .Enumerator("StreamReferencing", S::StreamReferencing,
                  D("路径‘{0}’对应的流文件，仍然被‘{1}’对象应用。"))
      .Enumerator("StreamBucketNull", S::StreamBucketNull, D("流容器为空。"))
      .Enumerator("LoadStreamFail", S::LoadStreamFail, D("从‘{0}’路径加载流异常，信息：‘{1}’。"))
      .Enumerator("DirectoryExisted", S::DirectoryExisted, D("目录‘{0}’已存在。"))
      .Enumerator("FileExisted", S::FileExisted, D("文件‘{0}’已存在。"))
      .Enumerator("FileNotExists", S::FileNotExists, D("文件‘{0}’不存在。"))
      .Enumerator("DirectoryNotExists", S::DirectoryNotExists, D("目录‘{0}’不存在。"))
      .Enumerator("EventExisted", S::EventExisted, D("名称为“{0}”的事件已存在。"))
      .Enumerator("EventNotExist", S::EventNotExist, D("名称为“{0}”的事件不存在。"))
      .Enumerator("ResourceHandleNotFind", S::ResourceHandleNotFind,
                  D("资源句柄{0}对应的资源没有找到，可能操作已超时。"))
      .Enumerator("HasUnFinished", S::HasUnFinished, D("还有{0}个资源没有完成。"))
      .Enumerator("FileLengthTooLong", S::FileLengthTooLong, D("文件长度太长。"))
      .Enumerator("LengthErrorWhenRead", S::LengthErrorWhenRead, D("读取文件长度错误。"))
      .Enumerator("NotFindAnyTargetId", S::NotFindAnyTargetId, D("没有找到任何可用的目标Id。"))
      .Enumerator("TokenExisted", S::TokenExisted, D("Token消息为‘{0}’的已注册。"))
      .Enumerator("MessageNotFound", S::MessageNotFound, D("Token消息为‘{0}’的未注册。"))
      .Enumerator("NullDataAdapter", S::NullDataAdapter, D("数据处理适配器为空，可能客户端已掉线。"))
      .Enumerator("NotConnected", S::NotConnected, D("客户端没有连接。"));
}

}  // namespace Corvane
